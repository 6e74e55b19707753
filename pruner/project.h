// Finding the project's row (or its actions button) in Codex's sidebar and making sure it is the
// requested project: the exposed project number, the displayed path, the edit dialog's name
// field and source folder, and the items of the project menu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "pruner/search.h"

namespace pruner {

// What the host asks about.
struct Project {
  std::string name;       // as the sidebar shows it
  std::string root;       // absolute folder
  std::string projectId;  // the number after "project:" or "codex:project:"
};

// The project's actions button and its menu.
Labels actionLabels(const std::string& name);

inline const Labels& kFinderItems =
    lasting({"在 Finder 中显示", "Show in Finder", "Reveal in Finder", "在 Finder 中显示 O",
             "Show in Finder O", "Reveal in Finder O"});
inline const Labels& kEditItems = lasting({"编辑", "Edit", "编辑 E", "Edit E"});
inline const Labels& kRemoveItems = lasting({"移除项目", "Remove project"});

// The element the project's actions are opened through: its actions button or, when Codex shows
// none, its row.
struct Trigger {
  Element element;
  bool rowMenu = false;  // true for the row
};

// What one search of Codex shows: the menus and dialogs open, the actions buttons carrying the
// action labels, and the list rows carrying the name. Starting from the windows and the
// application's children, it serves both the check that nothing is open and the location of
// the project, which would otherwise walk the same windows twice.
struct Survey {
  std::vector<Element> windows;
  Overlays open;
  std::vector<Element> actionButtons, rows;
};
Survey survey(const Element& application, const Labels& actionLabels, const std::string& name,
              Deadline deadline);
// The project's trigger: its only actions button, else its only row. Fails on two buttons or
// two rows, and raises ProjectNotVisible when there is neither.
Trigger locateProject(const Survey& survey);
// The window the trigger lies in: the one Codex names, else the only window shown; none unless
// that is one of the windows shown.
std::optional<Element> shownWindow(const Element& trigger, const std::vector<Element>& shown);

// The trigger and its ancestors below the window (18 elements at most) expose no project number
// other than `projectId`.
void verifyExposedId(const Element& trigger, const Element& window, const std::string& projectId);

// The text denotes exactly the root folder: a path, "~/..." or a plain file URL, compared after
// NFC normalization without any folding.
bool showsRoot(const std::string& text, const std::string& root);
// "AXValue", "AXTitle", "AXDescription" or "AXHelp" of the element passes showsRoot.
bool isRootText(const Element& element, const std::string& root, Look* look = nullptr);

// The dialog's only name field holding exactly the name.
Element nameInput(const Element& dialog, const std::string& name, Deadline deadline,
                  Look* look = nullptr);

// The edit dialog shows exactly one source folder and it is the root; hovers the folder's name
// for its tooltip when the full path is not on screen, and puts the pointer back unless the user
// moved it meanwhile. What is looked at before the hover is taken from `look`.
void verifyRoot(platform::Platform& desktop, const Element& dialog, const Element& application,
                const platform::RunningApp& codex, const std::string& root, Deadline deadline,
                Look* look = nullptr);

// The trigger has the keyboard focus.
bool focusedTrigger(const Element& application, const Element& trigger);

// The menu's items whose trimmed label is one of the Edit items (locateMenuItem) or of a list.
std::vector<Element> locateMenuItem(const Element& menu, Deadline deadline, Look* look = nullptr);
std::vector<Element> menuChoices(const Element& menu, const Labels& labels, Deadline deadline,
                                 Look* look = nullptr);

// The Finder, Edit and Remove items of a project menu, found in one search.
struct MenuItems {
  std::vector<Element> finder, edit, remove;
};
MenuItems menuItems(const Element& menu, Deadline deadline, Look* look = nullptr);

}  // namespace pruner
