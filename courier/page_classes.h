// Class names of WorkBuddy's page that several of the courier's steps recognise elements by.
#pragma once

namespace courier {

inline constexpr const char* kPickerClass = "cr-workspace-picker";  // the project picker
inline constexpr const char* kHomeComposerClass = "wb-home-composer";
inline constexpr const char* kRowHeaderClass = "task-list-group-header-wrapper";
inline constexpr const char* kGroupTitleClass = "task-list-group-title";

}  // namespace courier
