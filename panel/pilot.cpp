#include "panel/pilot.h"

#include <sys/stat.h>

#include <ostream>

#include "panel/conditions.h"
#include "panel/pilot_error.h"
#include "panel/probe.h"
#include "panel/usage.h"
#include "platform/bundle.h"
#include "platform/client.h"
#include "platform/polling.h"
#include "platform/run_note.h"
#include "platform/text.h"
#include "platform/usage.h"

namespace panel {

namespace {

struct Arguments {
  std::string clientPath;
  std::string folder;
  bool adapter = false;
  bool probe = false;  // `probe CLIENT.app`: the searches alone, no folder
};

bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Steps before any desktop request: the client, the folder, the right and the bundle's place.
ExpectedClient accept(platform::Platform& desktop, const Arguments& args) {
  // Paths that are not UTF-8 name no bundle and no folder the desktop can show or be given.
  const std::string identifier = platform::isValidUtf8(args.clientPath)
                                     ? platform::bundleIdentifier(args.clientPath).value_or("")
                                     : "";
  bool accepted = identifier == platform::kWorkBuddyIdentifier ||
                  identifier == platform::kQwenIdentifier ||
                  (args.adapter && identifier == platform::kTraeIdentifier);
  // A bundle that cannot be read, one without an identifier, or a client this mode does not take.
  if (!accepted) fail("无法识别接入的客户端。");
  if (!args.probe && (args.folder.empty() || args.folder[0] != '/' ||
                      !platform::isValidUtf8(args.folder) || !isDirectory(args.folder)))
    fail("项目文件夹不可用。");
  if (!desktop.isProcessTrusted())
    fail("请在「系统设置 → 隐私与安全性 → 辅助功能」允许Corvane，再重试。");
  auto bundle = platform::canonicalPath(args.clientPath);
  if (!bundle) fail("客户端已移动，请重新检测。");
  return {identifier, *bundle};
}

// Waits for `check` over views of the panel. The first pass checks `seen` as it is, read with
// nothing done since; each later pass views the panel again for `use`.
template <class Check>
auto pollOverViews(const PanelState& state, PanelView& seen, ViewFor use, double timeout,
                   const std::string& condition, Check check) {
  bool first = true;
  return platform::pollUntil(state.desktop, timeout, kSlice, condition, [&] {
    if (!first) seen = view(state, use);
    first = false;
    return check(state, seen);
  });
}

std::string drive(platform::Platform& desktop, const Arguments& args) {
  PanelState state{desktop, accept(desktop, args), {}, {}, {}, {}, {}, {}, args.adapter};
  if (args.probe) return probe(state);

  state.panel =
      platform::pollUntil(desktop, args.adapter ? 5.0 : 60.0, kSlice,
                          "the open panel ready in front", [&] { return readyPanel(state); });
  if (!state.panel) fail("未看到客户端的本地文件夹选择窗口。请从「本地项目」入口重试。");
  const ClientHandle client = *state.client;

  // The browser and the sheet as the search that found the panel saw them a moment ago.
  if (args.adapter && !state.parts.browser && !state.parts.sheet) {
    key(desktop, client, kColumnView);
    // A wait that ends without the browser searched last a slice ago: the sheet is looked for
    // again.
    if (!platform::pollUntil(desktop, 1.0, kSlice, "the column view",
                             [&] { return browserShown(state); }))
      browserShown(state);
  }
  if (!state.parts.sheet) key(desktop, client, kGoToFolder);

  auto field = platform::pollUntil(desktop, 3.0, kSlice, "the go-to-folder sheet's path field",
                                   [&] { return pathField(state); });
  if (!field) fail("目录输入框没有打开，请在客户端确认本地文件夹窗口后重试。");

  std::string text = args.folder;
  if (text.back() != '/') text += '/';
  if (platform::setAttribute(*field, "AXValue", text) != platform::kAXErrorSuccess ||
      textValue(field, "AXValue") != text)
    fail("客户端没有接收项目目录。");
  auto focused = elementValue(client.application, "AXFocusedUIElement");
  if (!focused || !(*focused == *field)) fail("文件夹窗口已切换。");

  key(desktop, client, kReturn);

  // The location pop-up is looked up once, by the first view's search of the panel (or alone,
  // when that view did not get to the panel).
  PanelView seen = view(state, ViewFor::PopupAndFolderShown);
  state.popup = seen.current
                    ? seen.parts.popup
                    : controlWithIdentifier({*state.panel}, "where popup", "AXPopUpButton");
  // The panel goes to the folder a symbolic link leads to and shows that folder's name: the name
  // is taken from the canonical path, as the selection is checked against it.
  const std::optional<std::string> canonical = platform::canonicalPath(args.folder);
  state.folderName = platform::nfc(platform::lastPathComponent(canonical.value_or(args.folder)));
  const auto shown =
      pollOverViews(state, seen, ViewFor::FolderShown, 4.0, "the typed folder shown in the panel",
                    [](const PanelState& s, const PanelView& v) { return folderShown(s, v); });
  if (!shown) fail("未能核对选中的目录，请在客户端检查后确认。");

  if (!args.adapter) return "prepared";

  state.canonicalFolder = canonical.value_or("");
  // The first try is over the view folderShown held on.
  auto button = pollOverViews(
      state, seen, ViewFor::SelectionConfirmed, 4.0,
      "the folder chosen, the default button enabled",
      [](const PanelState& s, const PanelView& v) { return selectionConfirmed(s, v); });
  if (!button || !isFront(desktop, client)) return "prepared";
  if (platform::performAction(*button, "AXPress") != platform::kAXErrorSuccess) return "prepared";
  return platform::pollUntil(desktop, 3.0, kSlice, "the open panel closed",
                             [&] { return panelGone(state); })
             ? "selected"
             : "prepared";
}

}  // namespace

int run(platform::Platform& desktop, const std::vector<std::string>& args, std::istream&,
        std::ostream& out, std::ostream& err) {
  if (platform::asksForHelp(args)) return platform::printUsage(out, kUsageText);
  return platform::noteRun(desktop, platform::argumentsText("panel-pilot", args), out, err,
                           [&](std::ostream& o, std::ostream& e) {
                             return platform::answerWord<PanelPilot>(o, e, [&] {
                               if (args.size() == 2 && args[0] == "probe")
                                 return drive(desktop, {args[1], {}, true, true});
                               if (args.size() != 3) fail("缺少项目目录。");
                               return drive(desktop, {args[0], args[1], args[2] == "adapter"});
                             });
                           });
}

}  // namespace panel
