/*
 * Builds the simulated desktop the panel tests share and runs the pilot on it in-process. SetUp
 * creates the folders and installs the hook behind the clients' buttons; a test then loads the
 * scene from clients(), opens a panel by button or by openPanel, and may start the pilot. Both
 * ways of opening record the reported folder in the same list, so tests check choices alike. The
 * pilot's keys are read back from the desktop's log.
 */
#include "panel_desk.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "panel/pilot.h"

namespace fs = std::filesystem;
using namespace simdesk;

namespace panel::testing {

void PanelDesk::SetUp() {
  const fs::path home = root.path();
  for (const char* rel : {"home/Projects/alpha/src", "home/Projects/beta", "home/Projects/gamma"})
    fs::create_directories(home / rel);
  // A plain file beside the project folders, for a path that exists but is not a folder.
  std::ofstream(home / "home/Projects/notes.txt") << "notes\n";
  fs::create_directories(home / "Apps/Plain.app/Contents");
  // This bundle's property list has a name but no bundle identifier.
  std::ofstream(home / "Apps/Plain.app/Contents/Info.plist")
      << "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>Plain</string></dict>"
         "</plist>";
  installOpenPanel(desk, [this](Desktop&, platform::Pid client, const std::string& folder) {
    chosen_.emplace_back(client, folder);
  });
}

Scene PanelDesk::clients() const {
  // The prefix keeps node keys unique per client. The hook receives the key of that client's text
  // node, "wb-folder" for instance, where the chosen path is to appear.
  auto mainWindow = [](const std::string& title, const std::string& prefix) {
    return window(title, prefix + "-main")
        .frame(0, 0, 1280, 800)
        .kids({node("AXButton", prefix + "-add")
                   .title("添加文件夹")
                   .frame(20, 20, 120, 28)
                   .on(Trigger::Press, {hook("openPanel", {{"folderText", prefix + "-folder"}})}),
               node("AXStaticText", prefix + "-folder").value("").frame(20, 60, 600, 20).focus()});
  };
  Scene s;
  // WorkBuddy binds the panel's report: a note appears once a folder was chosen.
  Reaction chosen;
  // Bound to a signal and not to the button, so the hidden note appears only after a folder was
  // reported.
  chosen.on = Trigger::Signal;
  chosen.name = "folderChosen";
  chosen.effects = {show("wb-chosen")};
  s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
            .win(mainWindow("WorkBuddy", "wb")
                     .child(node("AXStaticText", "wb-chosen").value("已关联").hide()))
            .on(chosen));
  s.add(app("trae", "cn.trae.app", "TRAE.app").win(mainWindow("TRAE", "trae")));
  s.add(app("qwen", "com.alibaba.tongyi", "Qwen.app").win(mainWindow("千问", "qwen")));
  s.add(app("notes", "com.example.notes", "Notes.app").win(mainWindow("Notes", "notes")));
  s.front = "wb";
  return s;
}

platform::Pid PanelDesk::pid(const std::string& appKey) const {
  // An unknown key fails the test here and yields 0, so the caller goes on without reading an
  // empty value.
  auto found = desk.pidOf(appKey);
  EXPECT_TRUE(found) << appKey;
  return found.value_or(0);
}

NodeId PanelDesk::openPanel(const std::string& appKey, OpenPanelOptions options) {
  // Replaces any onGoTo the caller set. Only panels opened through this method record the entered
  // text; those opened by a client's button do not.
  options.onGoTo = [this](const std::string& typed) { typed_.push_back(typed); };
  auto panel = simdesk::openPanel(desk, pid(appKey), options,
                                  [this](Desktop&, platform::Pid client, const std::string& f) {
                                    chosen_.emplace_back(client, f);
                                  });
  EXPECT_TRUE(panel);
  return panel.value_or(0);
}

PilotRun PanelDesk::pilot(std::vector<std::string> args) {
  return pilot(std::move(args), desk.platformFor("panel-pilot"));
}

// Taking the platform as a parameter lets a test put its own one between the pilot and the
// desktop.
PilotRun PanelDesk::pilot(std::vector<std::string> args, platform::Platform& through) {
  // Expands each "{root}" in place, so "{root}/home/Projects/beta" becomes a full path under this
  // test's root.
  for (auto& arg : args)
    for (size_t at; (at = arg.find("{root}")) != std::string::npos;)
      arg.replace(at, 6, root.path());
  return testsupport::runInProcess(
      [&](auto& in, auto& out, auto& err) { return panel::run(through, args, in, out, err); });
}

std::vector<std::string> PanelDesk::keys() const {
  std::vector<std::string> out;
  // The log also holds what other platforms did, so it is narrowed to the pilot before the keys
  // are picked.
  for (const auto& e : testsupport::actionsBy(desk.log(), "panel-pilot"))
    if (e.op == "postKey") out.push_back("key " + e.name);
  return out;
}

std::string PanelDesk::bundle(const std::string& app) const {
  return bundlePath(app + ".app");
}

std::string PanelDesk::folder(const std::string& rel) const {
  return root / ("home/" + rel);
}

// Gives the two log lines of one key press, in the form keys() returns, so expected and recorded
// strokes compare directly.
std::vector<std::string> stroke(int keyCode, const char* flags) {
  std::string code = std::to_string(keyCode);
  return {"key " + code + " down flags=" + flags, "key " + code + " up flags=" + flags};
}

std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace panel::testing
