// The simulated desktop's memory: resident-set growth with a 10,000-element scene loaded, after a
// tool has walked all of it over the socket (handles made, every request logged), and with a
// snapshot of the desktop taken then.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "bench/scene_tree.h"
#include "platform/sim/remote.h"
#include "simdesk/desktop.h"
#include "simdesk/server/desktop_backend.h"
#include "simdesk/server/server.h"

namespace {

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

int walk(const platform::Element& e) {
  platform::copyAttribute(e, "AXRole");
  auto children = platform::copyAttribute(e, "AXChildren");
  int count = 1;
  if (auto* list = children.value.as<platform::Value::List>()) {
    for (const auto& c : *list) {
      if (auto* el = c.as<platform::Element>()) count += walk(*el);
    }
  }
  return count;
}

}  // namespace

int main() {
  constexpr int kElements = 10000;
  char templ[] = "/tmp/simdesk-memory-XXXXXX";
  std::string dir = ::mkdtemp(templ);

  simdesk::Scene scene = bench::treeScene(kElements);
  double before = residentMegabytes();
  {
    simdesk::Desktop desk;
    if (auto e = desk.load(scene, dir + "/bundles")) {
      std::fprintf(stderr, "scene: %s\n", e->c_str());
      return 1;
    }
    double loaded = residentMegabytes();

    simdesk::server::DesktopBackend backend(desk);
    simdesk::server::Server server(backend);
    if (auto e = server.listen(dir + "/desk.sock")) {
      std::fprintf(stderr, "listen: %s\n", e->c_str());
      return 1;
    }
    platform::sim::RemotePlatform remote(dir + "/desk.sock", "bench");
    int seen = walk(remote.applicationElement(*desk.pidOf("bench")));
    double walked = residentMegabytes();
    // What a test pays to come back to this desktop (the fault sweep keeps one per step).
    simdesk::Desktop::Snapshot snapshot = desk.snapshot();
    double saved = residentMegabytes();

    std::printf("elements in the scene:            %d (walked %d)\n", kElements, seen);
    std::printf("resident growth, scene loaded:    %.1f MB\n", loaded - before);
    std::printf("resident growth, after one walk:  %.1f MB (%lld requests logged)\n",
                walked - before, static_cast<long long>(desk.log().requests()));
    std::printf("resident growth, with a snapshot: %.1f MB\n", saved - before);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
