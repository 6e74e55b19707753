// The six conditions the run polls, over the state the run has gathered so far.
#pragma once

#include <optional>
#include <string>

#include "panel/client.h"
#include "panel/search.h"
#include "platform/client.h"

namespace panel {

// The open panel's identifier.
inline constexpr const char* kPanel = platform::kOpenPanelIdentifier;

// The parts of the panel the run looks for, each found as controlWithIdentifier finds it (the
// first element in breadth-first order with its identifier and role), several in one search.
struct PanelParts {
  std::optional<Element> okButton;  // "OKButton", a button
  std::optional<Element> popup;     // "where popup", a pop-up button
  std::optional<Element> browser;   // "ColumnView", a browser
  std::optional<Element> sheet;     // "GoToWindow", any role
};

struct PanelState {
  platform::Platform& desktop;
  ExpectedClient expected;
  std::optional<ClientHandle> client;  // set by readyPanel only
  std::optional<Element> panel;
  std::optional<Element> popup;
  std::string folderName;       // NFC
  std::string canonicalFolder;  // adapter mode
  PanelParts parts{};           // as the last search of the panel found them
  bool adapter = false;         // the run looks for the browser as well
};

// One view of the client after the path was entered: whether it is frontmost, the open panel
// among its windows, and, while there is one, the default button, the browser and (for
// folderShown) the sheet in the run's panel. It reads no further than the condition it is for
// would: a view for folderShown ends its search at the sheet, which fails that condition; the
// first one also looks up the location pop-up.
struct PanelView {
  bool front = false;
  std::optional<Element> current;  // the "open-panel" in the client's windows now
  PanelParts parts;
};
enum class ViewFor { PopupAndFolderShown, FolderShown, SelectionConfirmed };
PanelView view(const PanelState& state, ViewFor use);

// The focused open panel of the expected client; attaches to the frontmost copy that matches.
// Keeps the parts of the panel it searched in `state.parts`.
std::optional<Element> readyPanel(PanelState& state);
// Searches the panel again, keeping its parts in `state.parts`.
std::optional<Element> browserShown(PanelState& state);
// The focused path field, when it sits in a sheet inside the panel.
std::optional<Element> pathField(const PanelState& state);
// Over a view taken for it, or over a fresh one.
std::optional<bool> folderShown(const PanelState& state, const PanelView& seen);
std::optional<bool> folderShown(const PanelState& state);
// The enabled default button, once the browser selects exactly the folder and its ancestors;
// over a view taken for it or for folderShown (which holds the button and browser once it
// found no sheet), or over a fresh one.
std::optional<Element> selectionConfirmed(const PanelState& state, const PanelView& seen);
std::optional<Element> selectionConfirmed(const PanelState& state);
std::optional<bool> panelGone(const PanelState& state);

}  // namespace panel
