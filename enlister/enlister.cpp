#include "enlister/enlister.h"

#include <algorithm>
#include <ostream>

#include "enlister/actions.h"
#include "enlister/prepare.h"
#include "enlister/probe.h"
#include "enlister/projects.h"
#include "enlister/search.h"
#include "enlister/step_error.h"
#include "enlister/usage.h"
#include "enlister/wait.h"
#include "platform/bundle.h"
#include "platform/client.h"
#include "platform/run_note.h"
#include "platform/text.h"
#include "platform/usage.h"

namespace enlister {

namespace {

constexpr double kMessagingTimeout = 0.7;
constexpr double kMainWindowTimeout = 6;
constexpr double kListedTimeout = 5;

// A command line other than a verb, a bundle and an absolute folder, or no Qwen running from
// the bundle.
constexpr const char* kNoClient = "没有找到选定的千问客户端。";

struct Arguments {
  bool probe = false;
  bool prepare = false;
  std::string bundle;
  std::string folder;
};

Arguments accept(const std::vector<std::string>& args) {
  // The probe takes the bundle and, to look for its project in the local list, a folder.
  if (!args.empty() && args[0] == "probe" && (args.size() == 2 || args.size() == 3)) {
    if (args.size() == 3 && (args[2].empty() || args[2][0] != '/')) fail(kNoClient);
    return {true, false, args[1], args.size() == 3 ? args[2] : std::string()};
  }
  // A folder that is not UTF-8 would reach the messages, which are UTF-8, byte for byte.
  if (args.size() != 3 || (args[0] != "prepare" && args[0] != "finish") || args[2].empty() ||
      args[2][0] != '/' || !std::all_of(args.begin(), args.end(), platform::isValidUtf8))
    fail(kNoClient);
  return {false, args[0] == "prepare", args[1], args[2]};
}

// Local mode is on and its list shows the project; the list is not looked at otherwise.
bool listed(const Element& window, const std::string& name) {
  auto seen = newProjectPast(window, "本地", true);
  if (!seen.asAsked) return false;
  auto list = projectListOf(seen.newProject);
  return list && hasProject(*list, name);
}

std::string enlist(platform::Platform& desktop, const Arguments& args) {
  // One look, without waiting: a Qwen started later is not this run's client.
  auto running = platform::runningCopy(desktop, platform::kQwenIdentifier,
                                       platform::bundleLocation(args.bundle));
  if (!running) fail(kNoClient);
  if (!desktop.isProcessTrusted())
    fail("请在「系统设置 → 隐私与安全性 → 辅助功能」允许Corvane，再重试。");
  const Client client{desktop, running->pid};
  const Element app = platform::attach(desktop, client.pid, kMessagingTimeout);
  if (args.probe)
    return probe(app, args.folder.empty() ? std::nullopt
                                          : std::optional<std::string>(projectName(args.folder)));

  auto window =
      waitFor(desktop, kMainWindowTimeout, "Qwen's main window", [&] { return mainWindow(app); });
  if (!window) fail("千问主窗口未就绪，或另一个文件夹窗口正在使用。");
  const std::string name = projectName(args.folder);

  if (args.prepare) {
    prepare(app, *window, client, name);
    return "picker";
  }
  // Nothing is pressed: the project is either listed within the time or reported as submitted.
  bool seen = waitFor(desktop, kListedTimeout, "the project in the local list",
                      [&] { return listed(*window, name); });
  return seen ? "confirmed" : "submitted";
}

}  // namespace

std::optional<Element> mainWindow(const Element& app) {
  auto window = platform::readElement(app, "AXFocusedWindow");
  if (!window || platform::readText(*window, "AXIdentifier") == kOpenPanel) return std::nullopt;
  return window;
}

std::string projectName(const std::string& folder) {
  return platform::lastPathComponent(folder);
}

int run(platform::Platform& desktop, const std::vector<std::string>& args, std::istream&,
        std::ostream& out, std::ostream& err) {
  if (platform::asksForHelp(args)) return platform::printUsage(out, kUsageText);
  return platform::noteRun(desktop, platform::argumentsText("folder-enlister", args), out, err,
                           [&](std::ostream& o, std::ostream& e) {
                             return platform::answerWord<FolderEnlister>(
                                 o, e, [&] { return enlist(desktop, accept(args)); });
                           });
}

}  // namespace enlister
