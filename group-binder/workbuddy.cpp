#include "group-binder/workbuddy.h"

#include <algorithm>

#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"
#include "platform/ax.h"
#include "platform/client.h"

namespace binder {

const std::vector<std::string> kSelectLabels = {"选择分组", "Select group", "Select a group"};
const std::vector<std::string> kFolderMenuLabels = {"选择本地文件夹", "Select local folder",
                                                    "Choose local folder"};
const std::vector<std::string> kMenuRoles = {"AXMenuItem", "AXMenuItemRadio", "AXMenuItemCheckBox",
                                             "AXRadioButton"};

namespace {

constexpr const char* kSelectorClass = "cr-workspace-picker";

// The window a snapshot starts from: focused, else main, else the first standard window.
std::optional<Element> window(const Element& app, platform::Look* look) {
  if (auto w = platform::readAttribute(app, "AXFocusedWindow", look).element()) return w;
  if (auto w = platform::readAttribute(app, "AXMainWindow", look).element()) return w;
  auto windows =
      platform::readAttribute(app, "AXWindows", look).elements(platform::ListPolicy::Strict);
  if (!windows) return std::nullopt;
  for (const auto& w : *windows)
    if (platform::readAttribute(w, "AXSubrole", look).text() == "AXStandardWindow") return w;
  return std::nullopt;
}

}  // namespace

const Node* webArea(const Snapshot& page) {
  auto area =
      std::find_if(page.begin(), page.end(), [](const Node& n) { return n.role == "AXWebArea"; });
  return area == page.end() ? nullptr : &*area;
}

void WorkBuddy::front() const {
  if (!platform::isFrontmost(desktop, client.pid)) fail(kNotFront);
}

Snapshot WorkBuddy::page(platform::Look* look) const {
  auto running = desktop.application(client.pid);
  if (!running || running->terminated) fail(kQuit);
  auto root = window(app, look);
  if (!root) return {};
  return snapshot(*root);
}

bool WorkBuddy::showsOpenPanel(platform::Look* look) const {
  auto windows =
      platform::readAttribute(app, "AXWindows", look).elements(platform::ListPolicy::Strict);
  return windows && std::any_of(windows->begin(), windows->end(), [&](const Element& w) {
           return platform::readAttribute(w, "AXIdentifier", look).text() ==
                  platform::kOpenPanelIdentifier;
         });
}

void WorkBuddy::press(const Node& node, const std::string& message) const {
  auto pid = desktop.pidOf(node.element);
  if (!pid.ok() || pid.value != client.pid) fail(message);
  if (platform::readTruth(node.element, "AXEnabled") == false) fail(message);
  if (platform::performAction(node.element, "AXPress") != platform::kAXErrorSuccess) fail(message);
}

std::optional<Node> WorkBuddy::groupSelector(const Snapshot& page) const {
  if (const Node* labelledOne = labelled(page, {"AXPopUpButton"}, kSelectLabels))
    return *labelledOne;
  for (const auto& n : page)
    if (n.role == "AXPopUpButton" && hasClass(n.element, kSelectorClass)) return n;
  return std::nullopt;
}

std::optional<Snapshot> WorkBuddy::groupMenuIn(const Snapshot& page) {
  auto menu =
      std::find_if(page.begin(), page.end(), [](const Node& n) { return n.role == "AXMenu"; });
  if (menu == page.end()) return std::nullopt;
  Snapshot nodes = subtree(page, *menu);
  if (!labelled(nodes, {"AXMenuItem"}, kFolderMenuLabels)) return std::nullopt;
  return nodes;
}

bool hasClass(const Element& element, const std::string& name) {
  auto classes = platform::readTexts(element, "AXDOMClassList", platform::ListPolicy::Strict);
  return classes && std::find(classes->begin(), classes->end(), name) != classes->end();
}

bool namesGroup(const Node& node, const std::string& name,
                const std::vector<std::string>& excluded) {
  if (std::find(kMenuRoles.begin(), kMenuRoles.end(), node.role) == kMenuRoles.end()) return false;
  const bool text = node.role == "AXStaticText";
  auto excludedText = [&](const std::string& s) {
    return std::find(excluded.begin(), excluded.end(), s) != excluded.end();
  };
  if (excludedText(node.title) || excludedText(node.description) ||
      (text && excludedText(node.value)))
    return false;
  return node.title == name || node.description == name || (text && node.value == name);
}

}  // namespace binder
