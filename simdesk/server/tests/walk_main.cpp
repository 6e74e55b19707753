// A small tool for the whole-process tests: prints the frontmost application's element tree as
// it reads it over the desktop's socket (AXRole, AXTitle and AXChildren of every element).
#include <iostream>
#include <string>

#include "platform/platform.h"

namespace {

void walk(const platform::Element& e, int depth) {
  auto role = platform::copyAttribute(e, "AXRole");
  auto title = platform::copyAttribute(e, "AXTitle");
  std::cout << std::string(2 * depth, ' ');
  if (auto* r = role.value.as<std::string>()) std::cout << *r;
  if (auto* t = title.value.as<std::string>()) std::cout << " \"" << *t << "\"";
  std::cout << "\n";
  auto children = platform::copyAttribute(e, "AXChildren");
  if (auto* list = children.value.as<platform::Value::List>()) {
    for (const auto& child : *list) {
      if (auto* c = child.as<platform::Element>()) walk(*c, depth + 1);
    }
  }
}

}  // namespace

int main() {
  auto desk = platform::systemPlatform("tree-walker");
  if (!desk->isProcessTrusted()) {
    std::cerr << "not trusted\n";
    return 3;
  }
  auto front = desk->frontmostApplication();
  if (!front) {
    std::cerr << "no frontmost application\n";
    return 1;
  }
  auto app = desk->applicationElement(front->pid);
  platform::setAttribute(app, "AXManualAccessibility", true);  // web content of Chromium clients
  walk(app, 0);
  return 0;
}
