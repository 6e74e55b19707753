// The six conditions the run polls, over the state the run has gathered so far.
#pragma once

#include <optional>
#include <string>

#include "panel/client.h"
#include "panel/search.h"

namespace panel {

struct PanelState {
  platform::Platform& desktop;
  ExpectedClient expected;
  std::optional<ClientHandle> client;  // set by readyPanel only
  std::optional<Element> panel;
  std::optional<Element> popup;
  std::string folderName;       // NFC
  std::string canonicalFolder;  // adapter mode
};

// The focused open panel of the expected client; attaches to the frontmost copy that matches.
std::optional<Element> readyPanel(PanelState& state);
std::optional<Element> browserShown(const PanelState& state);
// The focused path field, when it sits in a sheet inside the panel.
std::optional<Element> pathField(const PanelState& state);
std::optional<bool> folderShown(const PanelState& state);
// The enabled default button, once the browser selects exactly the folder and its ancestors.
std::optional<Element> selectionConfirmed(const PanelState& state);
std::optional<bool> panelGone(const PanelState& state);

// The sheet, when it is open in the panel.
std::optional<Element> goToSheet(const PanelState& state);

}  // namespace panel
