// The desktop's standard open panel, the window in which a client lets the user choose a folder.
// It belongs to the desktop, not to the client: it opens in the windows of the client that asked
// for it, browses the real file system, and tells that client which folder was chosen.
//
// Parts, by AXIdentifier: the window "open-panel" (subrole AXDialog; or an AXSheet on the
// client's focused window), the default button "OKButton", "CancelButton", the location pop-up
// "where popup" (its AXValue is the shown folder's display name: composed, ":" shown as "/", the
// volume's name for "/"), the file list "ListView" (AXOutline) or, in column view, the
// "ColumnView" browser (AXBrowser) whose children are AXList columns, one per folder from "/" down
// to the shown folder, each with AXSelectedChildren holding the row of the next folder; rows are
// AXRow elements with a file URL in AXURL. Command-3 switches to column view; Command-Shift-G opens
// the "GoToWindow" sheet (AXSheet) with a focused "PathTextField"; Return there goes to the typed
// folder (closing the sheet) when it is a directory, Escape closes the sheet. The default button
// is enabled only while the selection gives one choice: the one item the deepest column selects
// in column view, the shown folder in list view. Pressing it (or Return in the panel) closes the
// panel, after its closing delay, and reports that choice to the client.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "simdesk/desktop.h"

namespace simdesk {

struct OpenPanelOptions {
  std::string folder;          // the folder shown first; empty: the home folder
  bool columnView = false;     // opens in column view
  bool sheetOpen = false;      // opens with the Go-to-folder sheet up and its field focused
  bool fieldInPanel = false;   // the Go-to field is focused directly in the panel, in no sheet
  bool comboBox = false;       // the path field is an AXComboBox rather than an AXTextField
  bool staysOpen = false;      // the default button ignores presses: the panel stays open
  bool selectSibling = false;  // going to a folder also selects a sibling folder in its column
  // Going to a folder selects a sibling in its column instead: the panel shows the folder, but
  // confirming would deliver the sibling.
  bool selectElsewhere = false;
  bool buttonDisabled = false;  // the default button is never enabled
  bool attachedSheet = false;   // the panel is a sheet on the client's focused window
  double sheetDelay = 0;        // seconds the Go-to sheet takes to appear after Command-Shift-G
  double goToDelay = 0;    // seconds from Return in the Go-to sheet until it closes on the folder
  double enableDelay = 0;  // seconds the default button takes to enable once the selection allows
  double closeDelay = 0;   // seconds from confirming until the panel closes and tells the client
  std::string volumeName = "Macintosh HD";  // the display name of "/"
  std::string folderText;  // node key whose AXValue becomes the chosen folder's path
  std::string subrole = "AXDialog";
  // Observes the text confirmed with Return in the path field, as the user typed it.
  std::function<void(const std::string& typed)> onGoTo;
};

// Called when the user confirms the panel, with the chosen folder's canonical path, from the
// thread that pressed the button and with the desktop lock held.
using FolderChosen =
    std::function<void(Desktop& desk, platform::Pid client, const std::string& folder)>;

// Opens a panel frontmost in the client's windows, focused. Besides `onChosen`, confirming it
// sets `folderText` (when given) and fires the client's "folderChosen" signal with arguments
// "folder" (the canonical path) and "folderName" (its name as the where pop-up shows it);
// cancelling it fires "panelCancelled". Answers the panel window's node.
std::optional<NodeId> openPanel(Desktop& desk, platform::Pid client,
                                const OpenPanelOptions& options, FolderChosen onChosen = {});

// Lets scenes open a panel: registers the hook "openPanel" (every Desktop does so when made;
// call again to be told of the choices with `onChosen`).
// Its arguments name the options: "folder", "view": "column", "sheet": "open",
// "field": "panel", "pathRole": "AXComboBox", "press": "ignored", "selection": "sibling" or
// "elsewhere", "button": "disabled", "attach": "sheet", "sheetDelay", "goToDelay", "enableDelay",
// "closeDelay": seconds, "volume": name, "folderText": node key, "subrole". The panel opens in
// the application the reaction belongs to.
void installOpenPanel(Desktop& desk, FolderChosen onChosen = {});

// Fires the signal "start" in the frontmost application, so that a served scene can show a panel
// from the start: {"on": "signal", "name": "start", "do": [{"hook": "openPanel", ...}]}.
void signalStart(Desktop& desk);

// The options a hook's arguments name (unknown arguments are ignored).
OpenPanelOptions openPanelOptions(const std::map<std::string, std::string>& args);

}  // namespace simdesk
