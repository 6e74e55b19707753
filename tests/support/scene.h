// Test helpers: a desktop loaded from a scene (file or C++) with its own temporary bundle root.
#pragma once

#include <memory>
#include <string>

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

// A desktop with a scene loaded and bundles written under its own temporary root. Check ok()
// (the loader's message is in error()).
class SimDesk {
 public:
  explicit SimDesk(const std::string& sceneFile);  // a name under scenes/ or a path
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

}  // namespace testsupport
