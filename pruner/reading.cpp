#include "pruner/reading.h"

namespace pruner {

namespace {

std::string namesKey(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

}  // namespace

platform::AXResult<platform::Value> Reading::attribute(const platform::Element& element,
                                                       const std::string& name) {
  Key key{element.owner, element.pid, element.id, name};
  auto kept = single_.find(key);
  if (kept == single_.end())
    kept = single_.emplace(key, platform::copyAttribute(element, name)).first;
  return kept->second;
}

platform::AXResult<platform::Value::List> Reading::attributes(
    const platform::Element& element, const std::vector<std::string>& names) {
  Key key{element.owner, element.pid, element.id, namesKey(names)};
  auto kept = multiple_.find(key);
  if (kept == multiple_.end())
    kept = multiple_.emplace(key, platform::copyAttributes(element, names)).first;
  return kept->second;
}

}  // namespace pruner
