#include "panel/conditions.h"

#include <set>

#include "platform/ax.h"
#include "platform/bundle.h"
#include "platform/client.h"
#include "platform/text.h"

namespace panel {

namespace {

// Whether `member` of the selection belongs to the folder's ancestry.
bool ancestorOrSelf(const std::string& member, const std::string& folder) {
  if (member == folder || member == "/") return true;
  return folder.size() > member.size() && folder.compare(0, member.size(), member) == 0 &&
         folder[member.size()] == '/';
}

const Wanted kOkButton{"OKButton", "AXButton"};
const Wanted kPopup{"where popup", "AXPopUpButton"};
const Wanted kBrowser{"ColumnView", "AXBrowser"};
const Wanted kSheet{"GoToWindow", std::nullopt};

// The parts asked for, from one search of the panel (`top` when the search that found the
// panel read it just now: the panel is not read again); the others stay empty.
struct PartsWanted {
  bool popup = false;
  bool okButton = false;
  bool browser = false;
  std::optional<Wanted> sheet;
};
PanelParts searchParts(const std::optional<Element>& panel, const std::optional<Found>& top,
                       const PartsWanted& asked) {
  PanelParts parts;
  if (!panel) return parts;
  std::vector<Wanted> wanted;
  std::vector<std::optional<Element>*> into;
  auto add = [&](bool want, const Wanted& w, std::optional<Element>& slot) {
    if (!want) return;
    wanted.push_back(w);
    into.push_back(&slot);
  };
  add(asked.popup, kPopup, parts.popup);
  add(asked.okButton, kOkButton, parts.okButton);
  add(asked.browser, kBrowser, parts.browser);
  if (asked.sheet) add(true, *asked.sheet, parts.sheet);
  auto found = top && top->element == *panel ? controlsWithIdentifiers(*top, kPanel, wanted)
                                             : controlsWithIdentifiers({*panel}, wanted);
  for (size_t i = 0; i < found.size(); ++i) *into[i] = found[i];
  return parts;
}

}  // namespace

PanelView view(const PanelState& state, ViewFor use) {
  PanelView seen;
  if (!state.client || !isFront(state.desktop, *state.client)) return seen;
  seen.front = true;
  auto current = foundWithIdentifier(windows(state.client->application), kPanel);
  if (!current) return seen;
  seen.current = current->element;
  if (use == ViewFor::SelectionConfirmed) {
    if (*seen.current == *state.panel)
      seen.parts = searchParts(state.panel, current, {false, true, true, std::nullopt});
    return seen;
  }
  // The first view after the path was entered also finds the location pop-up: the sheet ends
  // the search only once the pop-up is found.
  Wanted sheet = kSheet;
  sheet.ends = use == ViewFor::FolderShown;
  seen.parts =
      searchParts(state.panel, current, {use == ViewFor::PopupAndFolderShown, true, true, sheet});
  return seen;
}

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
  auto found = foundWithIdentifier(windows(app), kPanel);
  if (!focusedWindow || !found) return std::nullopt;
  const std::optional<Element> panel = found->element;
  bool focused =
      within(focusedWindow, panel) ||
      (within(panel, focusedWindow) && within(elementValue(app, "AXFocusedUIElement"), panel));
  if (!focused) return std::nullopt;
  // The default button and the location popup; the same search finds the sheet (and in
  // adapter mode the browser) the run looks for next.
  state.parts = searchParts(panel, found, {true, true, state.adapter, kSheet});
  if (!state.parts.okButton || !state.parts.popup) return std::nullopt;
  return panel;
}

std::optional<Element> browserShown(PanelState& state) {
  state.parts = searchParts(state.panel, std::nullopt, {false, false, true, kSheet});
  return state.parts.browser;
}

std::optional<Element> pathField(const PanelState& state) {
  if (!state.client) return std::nullopt;
  auto field = elementValue(state.client->application, "AXFocusedUIElement");
  if (!field || !state.panel) return std::nullopt;
  // The field is never the panel itself (their identifiers differ), so the field lies within
  // the panel when its parent does within one level less; that parent starts the sheet test.
  if (*field == *state.panel) return std::nullopt;
  auto parent = elementValue(field, "AXParent");
  if (!platform::reaches(parent, state.panel, kAncestryLimit - 1)) return std::nullopt;
  if (textValue(field, "AXIdentifier") != "PathTextField") return std::nullopt;
  auto role = textValue(field, "AXRole");
  if (role != "AXComboBox" && role != "AXTextField") return std::nullopt;

  auto ancestor = parent;
  for (int step = 0; ancestor && step < 10; ++step) {
    if (*ancestor == *state.panel) return std::nullopt;
    if (textValue(ancestor, "AXRole") == "AXSheet") return field;
    ancestor = elementValue(ancestor, "AXParent");
  }
  return std::nullopt;
}

std::optional<bool> folderShown(const PanelState& state, const PanelView& seen) {
  if (!seen.front || !seen.current || seen.parts.sheet) return std::nullopt;
  auto shown = textValue(state.popup, "AXValue");
  if (!shown || platform::nfc(*shown) != state.folderName) return std::nullopt;
  return true;
}

std::optional<bool> folderShown(const PanelState& state) {
  return folderShown(state, view(state, ViewFor::FolderShown));
}

std::optional<Element> selectionConfirmed(const PanelState& state, const PanelView& seen) {
  if (!seen.front || !seen.current || !state.panel || !(*seen.current == *state.panel))
    return std::nullopt;
  const auto& button = seen.parts.okButton;
  const auto& browser = seen.parts.browser;
  if (!button || platform::readTruth(*button, "AXEnabled") != true) return std::nullopt;
  if (!browser || state.canonicalFolder.empty()) return std::nullopt;

  std::set<std::string> selected;
  collectSelectedPaths(browser, selected, 0, false);
  if (!selected.count(state.canonicalFolder)) return std::nullopt;
  for (const auto& member : selected)
    if (!ancestorOrSelf(member, state.canonicalFolder)) return std::nullopt;
  return button;
}

std::optional<Element> selectionConfirmed(const PanelState& state) {
  return selectionConfirmed(state, view(state, ViewFor::SelectionConfirmed));
}

std::optional<bool> panelGone(const PanelState& state) {
  if (!state.client) return std::nullopt;
  if (controlWithIdentifier(windows(state.client->application), kPanel)) return std::nullopt;
  return true;
}

}  // namespace panel
