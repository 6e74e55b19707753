#include "tests/support/scene.h"

#include "tests/support/build_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace testsupport {

namespace {

simdesk::NodeSpec* findNode(std::vector<simdesk::NodeSpec>& list, const std::string& key) {
  for (auto& spec : list) {
    if (spec.key == key) return &spec;
    if (auto* inside = findNode(spec.children, key)) return inside;
  }
  return nullptr;
}

}  // namespace

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string scenePath(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return sourceDir("scenes") + "/" + name;
}

std::optional<simdesk::Scene> readScene(const std::string& sceneFile, const SceneEdit& edit,
                                        std::string& error) {
  // A scene file does not change while the tests run, and a test that loads it a hundred times
  // (the fault sweep) would otherwise spend most of its time parsing it: each file is parsed
  // once per process and copied from then on.
  static std::mutex guard;
  static std::map<std::string, simdesk::SceneResult> parsed;
  std::string path = scenePath(sceneFile);
  std::optional<simdesk::Scene> scene;
  {
    std::lock_guard<std::mutex> lock(guard);
    auto at = parsed.find(path);
    if (at == parsed.end()) at = parsed.emplace(path, simdesk::readSceneFile(path)).first;
    if (!at->second.ok()) {
      error = at->second.error;
      return std::nullopt;
    }
    scene = *at->second.scene;
  }
  if (edit) edit(*scene);
  return scene;
}

simdesk::NodeSpec* findNode(simdesk::Scene& scene, const std::string& key) {
  for (auto& app : scene.apps)
    if (auto* found = findNode(app.windows, key)) return found;
  for (auto& [name, nodes] : scene.templates)
    if (auto* found = findNode(nodes, key)) return found;
  return nullptr;
}

SceneEdit changing(const std::string& key, std::function<void(simdesk::NodeSpec&)> edit) {
  return [key, edit](simdesk::Scene& scene) {
    simdesk::NodeSpec* spec = findNode(scene, key);
    ASSERT_NE(spec, nullptr) << "no node " << key;
    edit(*spec);
  };
}

simdesk::AppSpec onePage(simdesk::AppSpec client, const std::string& title,
                         std::vector<simdesk::NodeSpec> content) {
  return client.win(
      simdesk::window(title, "win")
          .frame(0, 0, 800, 600)
          .kids(
              {simdesk::node("AXWebArea", "web").frame(0, 0, 800, 600).kids(std::move(content))}));
}

simdesk::AppSpec bystander() {
  return simdesk::app("notes", "com.example.notes", "Notes.app")
      .win(simdesk::window("Notes", "notes-win").frame(0, 0, 400, 300));
}

SceneEdit showingTemplate(const std::string& host, const std::string& templateName) {
  return [host, templateName](simdesk::Scene& scene) {
    simdesk::NodeSpec* node = findNode(scene, host);
    auto nodes = scene.templates.find(templateName);
    if (!node || nodes == scene.templates.end()) {
      ADD_FAILURE() << "no node " << host << " or template " << templateName;
      return;
    }
    node->children = nodes->second;
  };
}

std::vector<simdesk::LogEntry> actionsBy(const simdesk::Log& log, const std::string& tool) {
  std::vector<simdesk::LogEntry> out;
  for (const auto& e : log.entries())
    if (e.tool == tool && !simdesk::isNote(e)) out.push_back(e);
  return out;
}

SimDesk::SimDesk(const std::string& sceneFile, const SceneEdit& edit) {
  if (!edit) {
    if (auto err = desk.loadFile(scenePath(sceneFile), root.path())) error_ = *err;
    return;
  }
  auto scene = readScene(sceneFile, edit, error_);
  if (!scene) return;
  if (auto err = desk.load(*scene, root.path())) error_ = *err;
}

SimDesk::SimDesk(const simdesk::Scene& scene) {
  if (auto err = desk.load(scene, root.path())) error_ = *err;
}

SimDesk::SimDesk() = default;

platform::Element SimDesk::element(const std::string& tool, const simdesk::Target& node) {
  return desk.handle(desk.platformFor(tool), node);
}

platform::Pid SimDesk::pid(const std::string& appKey) const {
  return desk.pidOf(appKey).value_or(0);
}

}  // namespace testsupport
