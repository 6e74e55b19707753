// Creating a local project in TRAE's Agent window, in two requests around the desktop's open
// panel: the first opens the new-local-project form, types the name and presses the add-folder
// button; the second checks that the form shows exactly the requested name and folder and only
// then presses the create button. Nothing is submitted on a mismatch: the form is left for the
// user to inspect.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "courier/client.h"

namespace courier {

// Opens TRAE's task sidebar when its show button is there; fails when it does not open.
// Answers a walk of the whole page as it is now: the one that looked for the show button when
// there was none, else the one that saw the sidebar open.
WalkRecord showTraeSidebar(Client& client);

// The open new-local-project form: the nearest container of its heading that holds the name
// field; none when no form is open.
std::optional<Element> traeProjectForm(Client& client);
// The sidebar's new-project control on TRAE's page.
std::optional<Element> newProjectControl(Look& look, const Element& area);

// "prepareProject": returns once the add-folder button has been pressed.
void prepareTraeProject(Client& client);

// "finishProject": returns once the form has closed after the create button was pressed.
void finishTraeProject(Client& client);

// The folder as TRAE and the request name it are compared: symbolic links resolved (when the
// folder exists), then standardized (".", ".." and trailing slashes resolved by text).
std::string comparableFolder(const std::string& path);

// The labels of the static texts of the walk of `part` that show a folder path: the text itself
// or one of its ancestors has a class containing "projectEditorFolderPath". The creation form
// and the project details dialog show their folders this way.
std::vector<std::string> folderTexts(Look& look, const Element& part);

}  // namespace courier
