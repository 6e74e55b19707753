// Class names of the clients' pages that several of the courier's steps recognise elements by.
#pragma once

namespace courier {

inline constexpr const char* kPickerClass = "cr-workspace-picker";  // the project picker
inline constexpr const char* kHomeComposerClass = "wb-home-composer";
inline constexpr const char* kRowHeaderClass = "task-list-group-header-wrapper";
inline constexpr const char* kGroupTitleClass = "task-list-group-title";
// A project's group in TRAE's sidebar, and TRAE's project details dialog.
inline constexpr const char* kGroupClass = "task-list-group";
inline constexpr const char* kProjectEditorClass = "projectEditorModal";

}  // namespace courier
