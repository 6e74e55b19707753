// Finding the one sidebar element that stands for the request's project: TRAE's task-list
// group, or the project's button in the projects section of WorkBuddy and Qwen. Names are not
// unique in these clients, so a name shared by several elements is settled by the folder or
// identifier the candidates carry and, in TRAE, by the folder each candidate's details dialog
// shows; what cannot be settled fails and acts on nothing.
#pragma once

#include <optional>
#include <string>

#include "courier/client.h"

namespace courier {

inline constexpr const char* kSameNameProjects =
    "客户端中有同名项目，无法确认这个窗口对应的文件夹。";

// The project's scope element; fails with a message when none or several remain.
Element namedScope(Client& client);
// The elements of the page that carry the project's name, as namedScope finds them first (its
// first stage, by name alone), in page order; two or more are namesakes that a name cannot
// tell apart.
std::vector<Element> projectsNamed(Client& client);
// Some element of the walk carries the project's folder, identifier or identifier tail in one
// of the identity attributes, as namedScope's second stage tells its candidates apart.
bool carriesProjectIdentity(const Client& client, const WalkRecord& record);

// TRAE's project details dialog, when one is open.
std::optional<Element> editor(Client& client);

// The last non-empty ":"-separated piece of a project identifier ("" when there is none).
std::string identifierTail(const std::string& projectId);

}  // namespace courier
