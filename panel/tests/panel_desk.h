// The shared desktop fixture with the three clients panel-pilot serves, each with a main window, a
// bystander application, real bundles and project folders on disk, and a way to run the pilot.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "simdesk/desktop.h"
#include "simdesk/open_panel.h"
#include "tests/support/desk_test.h"
#include "tests/support/in_process.h"
#include "tests/support/interposer.h"

namespace panel::testing {

using PilotRun = testsupport::RunOutcome;

class PanelDesk : public testsupport::DeskTest {
 protected:
  // Bundles live in {root}/Apps, project folders in {root}/home.
  PanelDesk() { bundleRoot = root / "Apps"; }
  void SetUp() override;

  // WorkBuddy ("wb", front), TRAE ("trae"), Qwen ("qwen") and Notes ("notes").
  simdesk::Scene clients() const;
  // 0, and the test fails, when the application is not running.
  platform::Pid pid(const std::string& appKey) const;

  // Opens a panel in the app; the text typed into its Go-to field is kept in `typed_`.
  simdesk::NodeId openPanel(const std::string& appKey, simdesk::OpenPanelOptions options = {});

  // Runs panel-pilot in-process. Tokens in the arguments: {root} is the temporary root.
  PilotRun pilot(std::vector<std::string> args);
  PilotRun pilot(std::vector<std::string> args, platform::Platform& through);
  // The key events panel-pilot posted, as the desktop logs them ("key 36 down flags=0x0").
  std::vector<std::string> keys() const;

  std::string bundle(const std::string& app) const;  // {root}/Apps/<app>.app
  std::string folder(const std::string& rel) const;  // {root}/home/<rel>

  std::vector<std::pair<platform::Pid, std::string>> chosen_;  // folders the clients received
  std::vector<std::string> typed_;
};

// The key events of one stroke, down then up.
std::vector<std::string> stroke(int keyCode, const char* flags);
std::vector<std::string> join(std::vector<std::vector<std::string>> parts);
inline const auto kCommand3 = stroke(20, "0x100000");
inline const auto kCommandShiftG = stroke(5, "0x120000");
inline const auto kReturn = stroke(36, "0x0");

}  // namespace panel::testing

namespace panel::testing {
using testsupport::Interposer;
}  // namespace panel::testing
