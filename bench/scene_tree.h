// Generated scenes for the benchmarks: one application with one window over a tree of the
// requested number of elements.
#pragma once

#include <string>

#include "simdesk/scene.h"

namespace bench {

// A scene whose one application has exactly `elements` elements, counting the application
// element and its window: the rest form a tree of groups, buttons and texts, `fanout` children
// per node.
inline simdesk::Scene treeScene(int elements, int fanout = 6) {
  using namespace simdesk;
  int serial = 0;
  // A subtree of exactly `count` nodes.
  auto subtree = [&](auto& self, int count) -> NodeSpec {
    ++serial;
    const char* roles[] = {"AXGroup", "AXButton", "AXStaticText"};
    NodeSpec n = node(count > 1 ? "AXGroup" : roles[serial % 3], "n" + std::to_string(serial));
    n.title("element " + std::to_string(serial)).frame(serial % 1000, serial % 700, 40, 20);
    int rest = count - 1;
    for (int i = 0; i < fanout && rest > 0; ++i) {
      int share = rest / (fanout - i) + (rest % (fanout - i) ? 1 : 0);
      n.child(self(self, share));
      rest -= share;
    }
    return n;
  };
  NodeSpec win = window("Bench", "win");
  win.frame(0, 0, 1200, 800);
  int rest = elements - 2;  // the application element and the window
  for (int i = 0; i < fanout && rest > 0; ++i) {
    int share = rest / (fanout - i) + (rest % (fanout - i) ? 1 : 0);
    win.child(subtree(subtree, share));
    rest -= share;
  }
  Scene s;
  s.add(app("bench", "com.example.bench", "Bench.app").win(std::move(win)));
  return s;
}

}  // namespace bench
