/*
 * Registers a hook that finds a source text, cuts it to its last path component if asked and sets
 * it on a target node; with no text found it returns before the write.
 */
#include "simdesk/text_hooks.h"

namespace simdesk {

namespace {

std::string argument(const Context& c, const std::string& name, const std::string& otherwise) {
  auto it = c.args.find(name);
  return it == c.args.end() ? otherwise : it->second;
}

std::string lastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") return path;
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

void installTextHooks(Desktop& desk) {
  desk.registerHook("copyText", [](Context& c) {
    std::optional<std::string> text;
    // fromArg holds the name of another argument, so its text takes two lookups; when it is
    // present, from is not tried even if the second lookup fails.
    if (auto arg = c.args.find("fromArg"); arg != c.args.end()) {
      if (auto it = c.args.find(arg->second); it != c.args.end()) text = it->second;
    } else if (auto from = c.args.find("from"); from != c.args.end()) {
      auto value = c.desk.attribute(Target(from->second), argument(c, "fromAttr", "AXValue"));
      if (value && value->as<std::string>()) text = *value->as<std::string>();
    }
    if (!text) return;
    if (argument(c, "part", "") == "lastComponent") text = lastComponent(*text);
    c.desk.set(Target(argument(c, "to", "")), argument(c, "attr", "AXValue"), *text);
  });
}

}  // namespace simdesk
