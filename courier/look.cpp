#include "courier/look.h"

namespace courier {

namespace {

std::string namesKey(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

}  // namespace

platform::AXResult<platform::Value> Look::attribute(const platform::Element& element,
                                                       const std::string& name) {
  Key key{element.owner, element.pid, element.id, name};
  auto kept = single_.find(key);
  if (kept == single_.end())
    kept = single_.emplace(key, platform::copyAttribute(element, name)).first;
  return kept->second;
}

platform::AXResult<platform::Value::List> Look::attributes(
    const platform::Element& element, const std::vector<std::string>& names) {
  Key key{element.owner, element.pid, element.id, namesKey(names)};
  auto kept = multiple_.find(key);
  if (kept == multiple_.end())
    kept = multiple_.emplace(key, platform::copyAttributes(element, names)).first;
  return kept->second;
}

void Look::noteParent(const platform::Element& child, const platform::Element& parent) {
  parents_.insert_or_assign(ElementKey{child.owner, child.pid, child.id}, parent);
}

std::optional<platform::Element> Look::walkParent(const platform::Element& element) const {
  auto found = parents_.find(ElementKey{element.owner, element.pid, element.id});
  if (found == parents_.end()) return std::nullopt;
  return found->second;
}

}  // namespace courier
