#include "platform/look.h"

namespace platform {

namespace {

std::tuple<const Platform*, Pid, uint64_t> keyOf(const Element& element) {
  return {element.owner, element.pid, element.id};
}

}  // namespace

Answer Look::attribute(const Element& element, const std::string& name) {
  const ElementKey at = keyOf(element);
  auto kept = single_.find({at, name});
  if (kept != single_.end()) return kept->second;
  if (auto rows = rowsOf_.find(at); rows != rowsOf_.end())
    for (const Row* row : rows->second)
      if (row->holds(name)) return (*row)[name];
  Answer answer = readAttribute(element, name);
  single_.emplace(std::pair{at, name}, answer);
  return answer;
}

const Row& Look::row(const Element& element, const std::vector<std::string>& names) {
  const ElementKey at = keyOf(element);
  auto kept = rows_.find(RowKeyLess::Asked{at, &names});
  if (kept != rows_.end()) return kept->second;
  kept = rows_.emplace(std::pair{at, names}, readRow(element, names)).first;
  // Only a complete row speaks for each of its names; a request that broke as a whole says
  // nothing about what a single read would answer.
  if (kept->second.complete()) rowsOf_[at].push_back(&kept->second);
  return kept->second;
}

void Look::forget() {
  single_.clear();
  rows_.clear();
  rowsOf_.clear();
}

}  // namespace platform
