// Recordings a person compares: `simdesk record` keys every node it can by what identifies it and
// writes one element a line; `simdesk diff OLD NEW` lists what changed in what the tools
// recognise elements by.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "simdesk/server/scene_diff.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace simdesk::server {
namespace {

// The recording of WorkBuddy in its group scene with the dialog open, served, by the command;
// `edit` changes the scene first, as a client update would.
std::string recordingOf(const std::function<void(NodeSpec&)>& edit = {}) {
  testsupport::SimDesk source("workbuddy-group.json", [&](Scene& scene) {
    testsupport::showingTemplate("wb-modal-host", "group-form")(scene);
    if (edit) edit(*testsupport::findNode(scene, "wb-link-folder"));
  });
  EXPECT_TRUE(source.ok()) << source.error();
  testsupport::ServedDesktop served(source.desk);
  EXPECT_TRUE(served.ok()) << served.error();
  auto recorded =
      served.run(testsupport::binary("simdesk"), {"record", "--app", "com.tencent.workbuddy.mac"});
  EXPECT_EQ(recorded.status, 0) << recorded.err;
  return recorded.out;
}

void collectKeys(const nlohmann::json& node, std::vector<std::string>& keys, size_t& nodes) {
  if (node.contains("role")) ++nodes;
  if (node.contains("key")) keys.push_back(node["key"]);
  for (const char* list : {"apps", "windows", "menus", "children"})
    if (node.contains(list))
      for (const auto& child : node[list]) collectKeys(child, keys, nodes);
}

TEST(Record, KeysEachNodeByWhatIdentifiesItAndWritesOneElementALine) {
  const std::string recorded = recordingOf();
  auto scene = nlohmann::json::parse(recorded);
  std::vector<std::string> keys;
  size_t nodes = 0;
  collectKeys(scene, keys, nodes);
  // Unique within the scene (the app's key among them), and from labels where no identifier is.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  EXPECT_GT(keys.size(), nodes / 2);
  EXPECT_NE(recorded.find("\"key\":\"关联电脑上的文件夹\""), std::string::npos);
  EXPECT_NE(recorded.find("\"key\":\"新建分组\""), std::string::npos);
  // One element a line: a frame is no longer four lines of numbers.
  size_t lines = 0;
  for (char c : recorded) lines += c == '\n';
  EXPECT_LT(lines, 2 * nodes + 10) << recorded.substr(0, 1000);
  EXPECT_NE(recorded.find("\"frame\":["), std::string::npos);
}

TEST(Diff, ARenamedButtonIsOneChangeOfItsLabelOnItsPath) {
  testsupport::TempDir dir;
  const std::string before = dir / "before.json", after = dir / "after.json";
  std::ofstream(before) << recordingOf();
  std::ofstream(after) << recordingOf([](NodeSpec& n) {
    for (auto& a : n.attrs)
      if (a.name == "AXTitle") a.value = std::string("关联本地文件夹");
  });
  auto same = testsupport::runProcess("simdesk", {"diff", before, before});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  auto changed = testsupport::runProcess("simdesk", {"diff", before, after});
  EXPECT_EQ(changed.status, 1) << changed.err;
  std::vector<std::string> lines;
  std::istringstream in(changed.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u) << changed.out;
  EXPECT_TRUE(lines[0].starts_with("~ workbuddy/AXWindow[")) << lines[0];
  EXPECT_NE(lines[0].find("/AXButton[关联电脑上的文件夹] -> workbuddy/"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(": AXTitle \"关联电脑上的文件夹\" -> \"关联本地文件夹\""),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(testsupport::runProcess("simdesk", {"diff", before}).status, 2);
  EXPECT_EQ(testsupport::runProcess("simdesk", {"diff", before, dir / "none.json"}).status, 2);
}

// What is compared: roles, subroles, labels, classes and identifiers; a node gone or come is
// listed with its path, role and label.
TEST(Diff, ListsWhatTheToolsKeyOnPathByPath) {
  // The dialog's template edited, then shown in both scenes.
  std::string error;
  auto before = testsupport::readScene("workbuddy-group.json", {}, error);
  ASSERT_TRUE(before) << error;
  Scene after = *before;
  const auto show = testsupport::showingTemplate("wb-modal-host", "group-form");
  // The node with this key in the dialog's template.
  std::function<NodeSpec*(std::vector<NodeSpec>&, const std::string&)> inForm =
      [&](std::vector<NodeSpec>& nodes, const std::string& key) -> NodeSpec* {
    for (auto& n : nodes) {
      if (n.key == key) return &n;
      if (NodeSpec* below = inForm(n.children, key)) return below;
    }
    return nullptr;
  };
  std::vector<NodeSpec>& dialog = after.templates.at("group-form");
  NodeSpec* save = inForm(dialog, "wb-form-save");
  ASSERT_TRUE(save);
  for (auto& a : save->attrs)
    if (a.name == "AXDOMClassList") a.value = platform::Value::List{"btn-primary", "btn-wide"};
  NodeSpec* form = inForm(dialog, "wb-group-form");
  ASSERT_TRUE(form);
  std::erase_if(form->children, [](const NodeSpec& n) { return n.key == "wb-form-cancel"; });
  form->children.push_back(node("AXLink", "wb-form-help").title("帮助"));
  show(*before);
  show(after);
  auto lines = sceneDifferences(*before, after);
  auto has = [&](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(
      has("/AXButton[wb-form-save]: AXDOMClassList [btn-primary] -> [btn-primary btn-wide]"));
  EXPECT_TRUE(has("+ workbuddy/")) << lines.size();
  EXPECT_TRUE(has("/AXLink[wb-form-help] AXLink \"帮助\""));
  EXPECT_TRUE(has("- workbuddy/"));
  EXPECT_TRUE(has("/AXButton[wb-form-cancel] AXButton \"取消\""));
  EXPECT_TRUE(sceneDifferences(*before, *before).empty());
}

}  // namespace
}  // namespace simdesk::server
