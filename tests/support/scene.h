// Test helpers: scenes (files or C++), edits of a scene before it is loaded, a one-page client,
// and a desktop loaded with a scene under its own temporary bundle root.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simdesk/desktop.h"

namespace testsupport {

// A fresh temporary folder, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The path of a scene file of the repository's scenes/ folder.
std::string scenePath(const std::string& name);

// A change made to a scene before it is loaded.
using SceneEdit = std::function<void(simdesk::Scene&)>;

// The scene of a file (a name under scenes/ or a path) with `edit` applied; none with the
// loader's message in `error` when the file is no scene.
std::optional<simdesk::Scene> readScene(const std::string& sceneFile, const SceneEdit& edit,
                                        std::string& error);

// The node with this key among the scene's windows and templates, or null.
simdesk::NodeSpec* findNode(simdesk::Scene& scene, const std::string& key);
// An edit of the node with this key; the test fails when the scene has none.
SceneEdit changing(const std::string& key, std::function<void(simdesk::NodeSpec&)> edit);

// An edit that shows the template's nodes as the children of the node `host` (a dialog open, as
// the client's own reaction would open it).
SceneEdit showingTemplate(const std::string& host, const std::string& templateName);

// `client` with one window "win" titled `title` (800 x 600 at the origin) that shows a web area
// "web" of the same frame holding `content`.
simdesk::AppSpec onePage(simdesk::AppSpec client, const std::string& title,
                         std::vector<simdesk::NodeSpec> content);
// Notes ("notes", window "notes-win"): an application the user may switch to, no client.
simdesk::AppSpec bystander();

// Element keys, as a test lists what a tool read, pressed or showed.
using Keys = std::vector<std::string>;

// The requests and events `tool` made, in order (the notes of its runs aside).
std::vector<simdesk::LogEntry> actionsBy(const simdesk::Log& log, const std::string& tool);

// A desktop with a scene loaded and bundles written under its own temporary root. Check ok()
// (the loader's message is in error()).
class SimDesk {
 public:
  explicit SimDesk(const std::string& sceneFile, const SceneEdit& edit = {});
  explicit SimDesk(const simdesk::Scene& scene);
  SimDesk();  // empty desktop

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::string bundle(const std::string& name) const { return root / name; }

  platform::Platform& tool(const std::string& name) { return desk.platformFor(name); }
  // Handle of a node for the tool's platform.
  platform::Element element(const std::string& tool, const simdesk::Target& node);
  platform::Pid pid(const std::string& appKey) const;  // 0 when not running

  TempDir root;
  simdesk::Desktop desk;

 private:
  std::string error_;
};

// One key stroke as the desktop's input sees it: a key down, then a key up, to the process `pid`
// or, without one, to whatever the event tap delivers to.
inline void stroke(platform::Platform& p, uint16_t code, uint64_t flags = 0, std::string text = {},
                   std::optional<platform::Pid> pid = std::nullopt) {
  p.postKey(platform::KeyEvent{code, true, flags, text}, pid);
  p.postKey(platform::KeyEvent{code, false, flags, text}, pid);
}

}  // namespace testsupport
