#include "panel/conditions.h"

#include <set>

#include "platform/ax.h"
#include "platform/bundle.h"
#include "platform/client.h"
#include "platform/text.h"

namespace panel {

namespace {

std::vector<Element> only(const std::optional<Element>& element) {
  if (!element) return {};
  return {*element};
}

// Whether `member` of the selection belongs to the folder's ancestry.
bool ancestorOrSelf(const std::string& member, const std::string& folder) {
  if (member == folder || member == "/") return true;
  return folder.size() > member.size() && folder.compare(0, member.size(), member) == 0 &&
         folder[member.size()] == '/';
}

}  // namespace

std::optional<Element> readyPanel(PanelState& state) {
  auto front = state.desktop.frontmostApplication();
  if (!front || front->bundleIdentifier != state.expected.bundleIdentifier || !front->bundlePath)
    return std::nullopt;
  auto bundle = platform::canonicalPath(*front->bundlePath);
  if (!bundle || *bundle != state.expected.canonicalBundle) return std::nullopt;

  if (!state.client || state.client->pid != front->pid) {
    state.client =
        ClientHandle{front->pid, platform::attach(state.desktop, front->pid, kMessagingTimeout,
                                                  platform::ManualAccessibility::Leave)};
  }
  const Element app = state.client->application;

  auto focusedWindow = elementValue(app, "AXFocusedWindow");
  auto panel = controlWithIdentifier(windows(app), "open-panel");
  if (!focusedWindow || !panel) return std::nullopt;
  bool focused =
      within(focusedWindow, panel) ||
      (within(panel, focusedWindow) && within(elementValue(app, "AXFocusedUIElement"), panel));
  if (!focused) return std::nullopt;
  // The default button and the location popup, from one search of the panel.
  auto controls = controlsWithIdentifiers(
      {*panel}, {{"OKButton", "AXButton"}, {"where popup", "AXPopUpButton"}});
  if (!controls[0] || !controls[1]) return std::nullopt;
  return panel;
}

std::optional<Element> browserShown(const PanelState& state) {
  return controlWithIdentifier(only(state.panel), "ColumnView", "AXBrowser");
}

std::optional<Element> goToSheet(const PanelState& state) {
  return controlWithIdentifier(only(state.panel), "GoToWindow");
}

std::optional<Element> pathField(const PanelState& state) {
  if (!state.client) return std::nullopt;
  auto field = elementValue(state.client->application, "AXFocusedUIElement");
  if (!field || !within(field, state.panel)) return std::nullopt;
  if (textValue(field, "AXIdentifier") != "PathTextField") return std::nullopt;
  auto role = textValue(field, "AXRole");
  if (role != "AXComboBox" && role != "AXTextField") return std::nullopt;

  auto ancestor = elementValue(field, "AXParent");
  for (int step = 0; ancestor && step < 10; ++step) {
    if (state.panel && *ancestor == *state.panel) return std::nullopt;
    if (textValue(ancestor, "AXRole") == "AXSheet") return field;
    ancestor = elementValue(ancestor, "AXParent");
  }
  return std::nullopt;
}

std::optional<bool> folderShown(const PanelState& state) {
  if (!state.client || !isFront(state.desktop, *state.client)) return std::nullopt;
  if (!controlWithIdentifier(windows(state.client->application), "open-panel")) return std::nullopt;
  if (goToSheet(state)) return std::nullopt;
  auto shown = textValue(state.popup, "AXValue");
  if (!shown || platform::nfc(*shown) != state.folderName) return std::nullopt;
  return true;
}

std::optional<Element> selectionConfirmed(const PanelState& state) {
  if (!state.client || !isFront(state.desktop, *state.client)) return std::nullopt;
  auto current = controlWithIdentifier(windows(state.client->application), "open-panel");
  if (!current || !state.panel || !(*current == *state.panel)) return std::nullopt;
  // The default button and the browser, from one search of the panel.
  auto controls = controlsWithIdentifiers({*state.panel},
                                          {{"OKButton", "AXButton"}, {"ColumnView", "AXBrowser"}});
  const auto& button = controls[0];
  const auto& browser = controls[1];
  if (!button || platform::readTruth(*button, "AXEnabled") != true) return std::nullopt;
  if (!browser || state.canonicalFolder.empty()) return std::nullopt;

  std::set<std::string> selected;
  collectSelectedPaths(browser, selected, 0, false);
  if (!selected.count(state.canonicalFolder)) return std::nullopt;
  for (const auto& member : selected)
    if (!ancestorOrSelf(member, state.canonicalFolder)) return std::nullopt;
  return button;
}

std::optional<bool> panelGone(const PanelState& state) {
  if (!state.client) return std::nullopt;
  if (controlWithIdentifier(windows(state.client->application), "open-panel")) return std::nullopt;
  return true;
}

}  // namespace panel
