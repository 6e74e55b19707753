#include "courier/queries.h"

#include <algorithm>
#include <array>
#include <map>

#include "platform/text.h"

namespace courier {

bool listHasClass(const std::vector<std::string>& classes, std::string_view name) {
  for (const auto& c : classes) {
    if (c == name) return true;
    if (c.size() > name.size() && c.compare(0, name.size(), name) == 0 && c[name.size()] == '-')
      return true;
  }
  return false;
}

bool listContainsClass(const std::vector<std::string>& classes, std::string_view part) {
  for (const auto& name : classes)
    if (name.find(part) != std::string::npos) return true;
  return false;
}

namespace {

using platform::ListPolicy;

constexpr std::array<std::string_view, 5> kLeafRoles = {"AXStaticText", "AXImage", "AXTextArea",
                                                        "AXTextField", "AXMenuBar"};

bool listHasExactly(const std::vector<std::string>& classes, std::string_view name) {
  return std::find(classes.begin(), classes.end(), name) != classes.end();
}

// The attributes of one Read, in the order of its fields.
const std::vector<std::string> kReadAttributes = {
    "AXRole",  "AXChildren", "AXDOMClassList", "AXTitle",         "AXDescription",
    "AXValue", "AXHelp",     "AXIdentifier",   "AXDOMIdentifier", "AXSubrole"};

Read readOf(const platform::WalkNode& node) {
  Read r;
  r.element = node.element;
  r.role = node.role;
  if (!node.readable) {
    r.failed = true;
    return r;
  }
  const auto& v = node.values;
  // The role and the children decide what the walk sees: a broken slot there hides the subtree.
  for (size_t slot : {size_t{0}, size_t{1}})
    if (const auto* broken = std::get_if<platform::ErrorSlot>(&v[slot].data))
      r.failed = r.failed || !platform::isAbsence(broken->code);
  if (const auto* broken = std::get_if<platform::ErrorSlot>(&v[5].data))
    r.valueFailed = !platform::isAbsence(broken->code);
  auto textAt = [&](size_t i) { return platform::textOf(v[i]).value_or(""); };
  r.children = platform::elementsOf(v[1], ListPolicy::Strict).value_or(std::vector<Element>{});
  r.classes = platform::textsOf(v[2], ListPolicy::Strict).value_or(std::vector<std::string>{});
  r.title = textAt(3);
  r.description = textAt(4);
  r.value = textAt(5);
  r.help = textAt(6);
  r.identifier = textAt(7);
  r.domIdentifier = textAt(8);
  r.subrole = textAt(9);
  return r;
}

}  // namespace

std::string Read::label() const {
  for (const auto* text : {&title, &description, &value})
    if (!text->empty()) return *text;
  return {};
}

bool Read::labelled(const std::vector<std::string>& names) const {
  for (const auto* text : {&title, &description, &value})
    if (!text->empty() && std::find(names.begin(), names.end(), *text) != names.end()) return true;
  return false;
}

bool Read::has(std::string_view name) const {
  return listHasClass(classes, name);
}
bool Read::hasExactly(std::string_view name) const {
  return listHasExactly(classes, name);
}
bool Read::classContains(std::string_view part) const {
  return listContainsClass(classes, part);
}

Read readOne(const Element& element) {
  platform::WalkNode node;
  node.element = element;
  auto answer = platform::copyAttributes(element, kReadAttributes);
  node.error = answer.error;
  node.readable = answer.ok() && answer.value.size() == kReadAttributes.size();
  node.values = std::move(answer.value);
  if (node.readable) node.role = platform::textOf(node.values[0]).value_or("");
  return readOf(node);
}

void walkRead(const Element& root, const std::function<bool(const Read&)>& visit) {
  platform::WalkRules rules = pageWalk();
  rules.attributes = kReadAttributes;
  platform::walk(root, rules, [&](const platform::WalkNode& node) {
    return visit(readOf(node)) ? platform::WalkStep::Stop : platform::WalkStep::Enter;
  });
}

void walkReadBelow(const Read& top, const std::function<bool(const Read&)>& visit) {
  if (isLeafRole(top.role) || top.children.empty()) return;
  platform::WalkRules rules = pageWalk();
  rules.attributes = kReadAttributes;
  rules.mostNodes = kMostNodes - 1;
  platform::walk(top.children, rules, [&](const platform::WalkNode& node) {
    return visit(readOf(node)) ? platform::WalkStep::Stop : platform::WalkStep::Enter;
  });
}

Reading readTree(const Element& root) {
  return readTreeUntil(root, nullptr);
}

Reading readTreeUntil(const Element& root, const std::function<bool(const Read&)>& stopAt) {
  Reading reading;
  platform::WalkRules rules = pageWalk();
  rules.attributes = kReadAttributes;
  auto walked = platform::walk(root, rules, [&](const platform::WalkNode& node) {
    reading.entries.push_back(readOf(node));
    return stopAt && stopAt(reading.entries.back()) ? platform::WalkStep::Stop
                                                    : platform::WalkStep::Enter;
  });
  reading.stopped = walked.end == platform::WalkEnd::Stopped;
  reading.complete = walked.end == platform::WalkEnd::Done;
  // In pre-order an element's subtree follows it: its extent is one plus its entered children's.
  const auto& entries = reading.entries;
  reading.extent.assign(entries.size(), 1);
  std::map<std::pair<platform::Pid, uint64_t>, size_t> at;
  for (size_t i = 0; i < entries.size(); ++i)
    at.emplace(std::pair{entries[i].element.pid, entries[i].element.id}, i);
  for (size_t i = entries.size(); i-- > 0;) {
    if (isLeafRole(entries[i].role)) continue;
    for (const auto& child : entries[i].children) {
      auto found = at.find({child.pid, child.id});
      if (found != at.end() && found->second > i)
        reading.extent[i] += reading.extent[found->second];
    }
  }
  return reading;
}

bool anyFailed(const Reading& reading) {
  return std::any_of(reading.entries.begin(), reading.entries.end(),
                     [](const Read& r) { return r.failed; });
}

bool wholeIn(const Reading& reading, size_t i) {
  return reading.complete || i + reading.extent[i] < reading.entries.size();
}

Reading subtree(const Reading& reading, size_t i) {
  if (!wholeIn(reading, i)) return readTree(reading.entries[i].element);
  const auto from = static_cast<std::ptrdiff_t>(i);
  const auto to = static_cast<std::ptrdiff_t>(i + reading.extent[i]);
  Reading part;
  part.entries.assign(reading.entries.begin() + from, reading.entries.begin() + to);
  part.extent.assign(reading.extent.begin() + from, reading.extent.begin() + to);
  return part;
}

std::optional<size_t> parentIn(const Reading& reading, size_t i) {
  // In pre-order the parent is the nearest entry before i whose subtree reaches i.
  for (size_t k = i; k-- > 0;)
    if (k + reading.extent[k] > i) return k;
  return std::nullopt;
}

std::optional<size_t> ancestorIn(const Reading& reading, size_t i,
                                 const std::function<bool(const Read&)>& test) {
  size_t taken = 0;
  for (std::optional<size_t> at = i; at && taken < kMostAncestors; at = parentIn(reading, *at))
    if (++taken, test(reading.entries[*at])) return at;
  return std::nullopt;
}

std::optional<Element> firstInAncestry(const Reading& reading, size_t i,
                                       const std::function<bool(const Read&)>& test) {
  if (auto at = ancestorIn(reading, i, test)) return reading.entries[*at].element;
  size_t inside = 0;
  for (std::optional<size_t> at = i; at && inside < kMostAncestors; at = parentIn(reading, *at))
    ++inside;
  if (inside >= kMostAncestors) return std::nullopt;
  for (const auto& above :
       platform::ancestry(parent(reading.entries[0].element), kMostAncestors - inside))
    if (test(readOne(above))) return above;
  return std::nullopt;
}

ClassInAncestry::ClassInAncestry(const Reading& reading, Test test)
    : ClassInAncestry(reading, ReadTest([test = std::move(test)](const Read& entry) {
                        return test(entry.classes);
                      })) {}

ClassInAncestry::ClassInAncestry(const Reading& reading, ReadTest test)
    : reading_(reading), test_(std::move(test)) {
  // In pre-order the open subtrees form a chain: an entry's parent is the nearest one still open.
  parent_.assign(reading.entries.size(), std::nullopt);
  std::vector<size_t> open;
  for (size_t i = 0; i < reading.entries.size(); ++i) {
    while (!open.empty() && open.back() + reading.extent[open.back()] <= i) open.pop_back();
    if (!open.empty()) parent_[i] = open.back();
    open.push_back(i);
  }
}

bool ClassInAncestry::operator()(size_t entry) {
  size_t taken = 0;
  for (std::optional<size_t> at = entry; at && taken < kMostAncestors; at = parent_[*at], ++taken)
    if (test_(reading_.entries[*at])) return true;
  for (size_t k = 0; taken < kMostAncestors; ++k, ++taken) {
    if (!aboveRead_) {
      aboveRead_ = true;
      above_ = platform::ancestry(parent(reading_.entries[0].element), kMostAncestors - 1);
      aboveHolds_.assign(above_.size(), std::nullopt);
    }
    if (k >= above_.size()) return false;
    if (!aboveHolds_[k]) aboveHolds_[k] = test_(readOne(above_[k]));
    if (*aboveHolds_[k]) return true;
  }
  return false;
}

bool isLeafRole(std::string_view role) {
  return std::find(kLeafRoles.begin(), kLeafRoles.end(), role) != kLeafRoles.end();
}

platform::WalkRules pageWalk() {
  platform::WalkRules rules;
  rules.mostNodes = kMostNodes;
  rules.closedRoles.assign(kLeafRoles.begin(), kLeafRoles.end());
  rules.children = ListPolicy::Strict;
  return rules;
}

void walk(const Element& root,
          const std::function<bool(const Element&, const std::string& role)>& visit) {
  platform::walk(root, pageWalk(), [&](const platform::WalkNode& node) {
    return visit(node.element, node.role) ? platform::WalkStep::Stop : platform::WalkStep::Enter;
  });
}

std::vector<Element> nodes(const Element& root) {
  std::vector<Element> result;
  walk(root, [&](const Element& element, const std::string&) {
    result.push_back(element);
    return false;
  });
  return result;
}

std::optional<Element> firstWithRole(const Element& root, std::string_view wanted) {
  std::optional<Element> found;
  walk(root, [&](const Element& element, const std::string& elementRole) {
    if (elementRole != wanted) return false;
    found = element;
    return true;
  });
  return found;
}

std::optional<Element> firstOf(
    const Element& root, const std::function<bool(const Element&, const std::string& role)>& test) {
  std::optional<Element> found;
  walk(root, [&](const Element& element, const std::string& elementRole) {
    if (test(element, elementRole)) found = element;
    return found.has_value();
  });
  return found;
}

std::string text(const Element& element, const std::string& attribute) {
  return platform::readText(element, attribute).value_or("");
}

std::string role(const Element& element) {
  return text(element, "AXRole");
}

std::optional<platform::Value> attr(const Element& element, const std::string& attribute) {
  return platform::readValue(element, attribute);
}

std::optional<bool> truth(const Element& element, const std::string& attribute) {
  return platform::readTruth(element, attribute);
}

std::vector<std::string> cls(const Element& element) {
  return platform::readTexts(element, "AXDOMClassList", ListPolicy::Strict)
      .value_or(std::vector<std::string>{});
}

bool has(const Element& element, std::string_view name) {
  return listHasClass(cls(element), name);
}

bool hasExactly(const Element& element, std::string_view name) {
  return listHasExactly(cls(element), name);
}

bool classContains(const Element& element, std::string_view part) {
  return listContainsClass(cls(element), part);
}

std::vector<Element> children(const Element& element) {
  return platform::readElements(element, "AXChildren", ListPolicy::Strict)
      .value_or(std::vector<Element>{});
}

std::optional<Element> parent(const Element& element) {
  return platform::readElement(element, "AXParent");
}

std::string label(const Element& element) {
  return platform::firstLabel(element);
}

bool match(const Element& element, const std::vector<std::string>& names) {
  return platform::hasLabel(element, names);
}

std::optional<Rect> frame(const Element& element) {
  return platform::readFrame(element);
}

std::optional<platform::Point> point(const Element& element) {
  auto rect = frame(element);
  if (!rect) return std::nullopt;
  return platform::centre(*rect);
}

std::vector<Element> ancestry(const std::optional<Element>& element) {
  return platform::ancestry(element, kMostAncestors);
}

std::string clean(std::string_view text) {
  return platform::trim(text, U"\uFEFF\u200B");
}

}  // namespace courier
