#include "courier/client.h"

#include <utility>

#include "courier/pointer.h"
#include "courier/step.h"
#include "platform/bundle.h"
#include "platform/polling.h"

namespace courier {

namespace {

constexpr const char* kAgentTitleEnding = " - Agent";
constexpr const char* kAgentPageClass = "solo-lite";
constexpr const char* kIdePage = "workbench.html";
const std::vector<std::string> kSwitchLabels = {"Agent", "打开 Agent 窗口", "Open Agent Window"};
constexpr double kMessagingTimeout = 0.6;
constexpr size_t kWindowsExamined = 2;

constexpr double kFindAgentTimeout = 10;
constexpr double kSwitchTimeout = 12;
constexpr double kAgentWindowFocusTimeout = 4;

constexpr const char* kFocusChanged = "客户端焦点已变化，请回到Corvane重试。";

std::optional<Element> focusedWindow(const Element& application) {
  return platform::readElement(application, "AXFocusedWindow");
}

std::vector<Element> windows(const Element& application) {
  return platform::readElements(application, "AXWindows", platform::ListPolicy::Strict)
      .value_or(std::vector<Element>{});
}

// The first entry of the element's ancestry whose role is "AXWebArea". Each entry costs one
// request, its role and its parent read together, and the climb ends at the area.
std::optional<Element> webAreaHolding(const Element& hit) {
  static const std::vector<std::string> kRoleAndParent = {"AXRole", "AXParent"};
  std::optional<Element> current = hit;
  for (size_t entries = 0; current && current->valid() && entries < kMostAncestors; ++entries) {
    std::string entryRole;
    std::optional<Element> up;
    auto answer = platform::copyAttributes(*current, kRoleAndParent);
    if (answer.ok() && answer.value.size() == kRoleAndParent.size()) {
      entryRole = platform::textOf(answer.value[0]).value_or("");
      up = platform::elementOf(answer.value[1]);
    } else {
      entryRole = platform::readAttribute(*current, "AXRole").text().value_or("");
      up = platform::readAttribute(*current, "AXParent").element();
    }
    if (entryRole == "AXWebArea") return current;
    current = up;
  }
  return std::nullopt;
}

}  // namespace

std::optional<platform::RunningApp> runningClient(platform::Platform& desktop,
                                                  const std::string& bundleIdentifier,
                                                  const BundleLocation& bundle) {
  return platform::runningCopy(desktop, bundleIdentifier, bundle);
}

bool isFront(const Client& client) {
  return platform::isFrontmost(client.desktop, client.app.pid);
}

void assertFront(const Client& client) {
  if (!isFront(client)) fail(kFocusChanged);
}

std::string urlLastPathComponent(const std::string& url) {
  std::string rest = url;
  if (auto scheme = rest.find("://"); scheme != std::string::npos) {
    rest = rest.substr(scheme + 3);
    auto slash = rest.find('/');
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  if (auto end = rest.find_first_of("?#"); end != std::string::npos) rest.resize(end);
  while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
  auto slash = rest.rfind('/');
  std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
  return *platform::percentDecoded(last, platform::StrayPercent::Keep);
}

bool isAgentWindow(Look& look, const Element& window) {
  if (look.attribute(window, "AXTitle").text().value_or("").ends_with(kAgentTitleEnding))
    return true;
  return firstWhere(look, window,
                    [](const Entry& entry) { return entry.hasExactly(kAgentPageClass); })
      .has_value();
}

std::optional<Element> agentWindow(Look& look, const Element& application) {
  if (auto focused = focusedWindow(application); focused && isAgentWindow(look, *focused))
    return focused;
  for (const auto& window : windows(application))
    if (isAgentWindow(look, window)) return window;
  return std::nullopt;
}

std::optional<Element> agentTabInIDE(Look& look, const Element& application) {
  auto focused = focusedWindow(application);
  if (!focused) return std::nullopt;
  // One walk serves both questions: is this the IDE page, and which switch buttons it shows.
  bool ide = false;
  std::vector<Element> buttons;
  for (const Entry& entry : walkRecord(look, *focused).entries) {
    if (!ide && entry.role == "AXWebArea") {
      auto u = look.attribute(entry.element, "AXURL").url();
      ide = u && urlLastPathComponent(u->text) == kIdePage;
    }
    if (entry.role == "AXButton" && entry.labelled(kSwitchLabels)) buttons.push_back(entry.element);
  }
  if (!ide || buttons.size() != 1) return std::nullopt;
  return buttons.front();
}

void selectAgentWindow(Client& client) {
  if (client.request.provider != "trae") return;
  // A fresh application element, its accessibility switched on again: the client may have
  // re-created its page (and reset the switch) since the last look.
  const Element application = client.application();
  platform::setAttribute(application, "AXManualAccessibility", true);
  client.newLook();

  struct Found {
    std::optional<Element> window, button;
    explicit operator bool() const { return window || button; }
  };
  Found found = waitFor(client, kFindAgentTimeout, "the client's agent window", [&] {
    Found pass;
    pass.window = agentWindow(client.look, application);
    if (!pass.window) pass.button = agentTabInIDE(client.look, application);
    return pass;
  });
  if (!found) fail("未找到 TRAE 的 Agent 窗口或切换入口。");

  std::optional<Element> window = found.window;
  if (!window) {
    pressTrae(client, *found.button);
    window = waitFor(client, kSwitchTimeout, "TRAE's Agent window after the switch",
                     [&] { return agentWindow(client.look, application); });
    if (!window) fail("TRAE 未切换到 Agent 窗口，请重试。");
  }

  client.newLook();
  platform::setAttribute(*window, "AXMinimized", false);
  platform::performAction(*window, "AXRaise");
  bool focused = waitFor(client, kAgentWindowFocusTimeout, "the Agent window focused",
                         [&] { return focusedWindow(application) == window; });
  if (!focused) fail("未能定位 TRAE Agent 窗口。");
}

namespace {

std::optional<Element> findWebArea(Client& client) {
  // Every new look attaches afresh (a new application element, its messaging time-out, the
  // accessibility switch): the client re-creates its page elements while the tool works.
  const Element application = platform::attach(client.desktop, client.app.pid, kMessagingTimeout);

  if (client.request.provider == "trae") {
    auto focused = focusedWindow(application);
    if (!focused || !isAgentWindow(client.look, *focused)) return std::nullopt;
    return firstWithRole(client.look, *focused, "AXWebArea");
  }

  auto list = windows(application);
  if (list.size() > kWindowsExamined) list.resize(kWindowsExamined);
  for (const auto& window : list) {
    if (auto centre = point(window)) {
      auto hit = platform::elementAtPosition(application, *centre);
      if (hit.ok() && hit.value.valid())
        if (auto area = webAreaHolding(hit.value)) return area;
    }
    if (auto area = firstWithRole(client.look, window, "AXWebArea")) return area;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Element> web(Client& client) {
  // Within one look nothing has acted on the page: the area found in it is still the one.
  if (!client.area) client.area = findWebArea(client);
  return client.area;
}

}  // namespace courier
