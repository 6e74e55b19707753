#include "courier/queries.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace courier {

namespace {

using platform::ListPolicy;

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

constexpr std::array<std::string_view, 5> kLeafRoles = {"AXStaticText", "AXImage", "AXTextArea",
                                                        "AXTextField", "AXMenuBar"};

bool listHasExactly(const std::vector<std::string>& classes, std::string_view name) {
  return std::find(classes.begin(), classes.end(), name) != classes.end();
}

platform::WalkRules entryWalk(Look& look) {
  platform::WalkRules rules;
  rules.mostNodes = kMostNodes;
  rules.closedRoles.assign(kLeafRoles.begin(), kLeafRoles.end());
  rules.children = ListPolicy::Strict;
  rules.attributes = kEntryAttributes;
  rules.look = &look;
  return rules;
}

}  // namespace

// AXParent among them: the look answers the parent of every walked element from its row.
const std::vector<std::string> kEntryAttributes = {
    "AXRole", "AXChildren",   "AXDOMClassList",  "AXTitle",   "AXDescription", "AXValue",
    "AXHelp", "AXIdentifier", "AXDOMIdentifier", "AXSubrole", "AXParent"};

bool Entry::failed() const {
  // The role and the children decide what the walk sees: a broken slot there hides the subtree.
  return !row.complete() || row["AXRole"].failed() || row["AXChildren"].failed();
}

bool Entry::valueFailed() const {
  return row.complete() && row["AXValue"].failed();
}

std::string Entry::text(std::string_view attribute) const {
  return row[attribute].text().value_or("");
}

std::vector<Element> Entry::children() const {
  return row["AXChildren"].elements(ListPolicy::Strict).value_or(std::vector<Element>{});
}

std::vector<std::string> Entry::classes() const {
  return row["AXDOMClassList"].texts(ListPolicy::Strict).value_or(std::vector<std::string>{});
}

std::string Entry::label() const {
  for (const char* attribute : platform::kLabelAttributes)
    if (auto shown = text(attribute); !shown.empty()) return shown;
  return {};
}

bool Entry::labelled(const std::vector<std::string>& names) const {
  for (const char* attribute : platform::kLabelAttributes) {
    auto shown = text(attribute);
    if (!shown.empty() && std::find(names.begin(), names.end(), shown) != names.end()) return true;
  }
  return false;
}

bool Entry::has(std::string_view name) const {
  return listHasClass(classes(), name);
}
bool Entry::hasExactly(std::string_view name) const {
  return listHasExactly(classes(), name);
}
bool Entry::classContains(std::string_view part) const {
  return listContainsClass(classes(), part);
}

Entry entryOf(Look& look, const Element& element) {
  Entry entry{element, {}, look.row(element, kEntryAttributes)};
  if (entry.row.complete()) entry.role = entry.text("AXRole");
  return entry;
}

WalkRecord walkRecord(Look& look, const Element& root, const StopAt& stopAt) {
  WalkRecord record;
  auto walked = platform::walk(root, entryWalk(look), [&](const platform::WalkNode& node) {
    record.entries.push_back(Entry{node.element, node.role, node.row});
    if (stopAt && stopAt(record.entries.back())) return platform::WalkStep::Stop;
    return platform::WalkStep::Enter;
  });
  record.stopped = walked.end == platform::WalkEnd::Stopped;
  record.complete = walked.end == platform::WalkEnd::Done;
  return record;
}

std::optional<Element> firstWhere(Look& look, const Element& root, const StopAt& test) {
  auto record = walkRecord(look, root, test);
  if (!record.stopped) return std::nullopt;
  return record.entries.back().element;
}

std::optional<Element> firstWithRole(Look& look, const Element& root, std::string_view wanted) {
  return firstWhere(look, root, [&](const Entry& entry) { return entry.role == wanted; });
}

bool anyFailed(const WalkRecord& record) {
  return std::any_of(record.entries.begin(), record.entries.end(),
                     [](const Entry& entry) { return entry.failed(); });
}

std::optional<Element> parentIn(Look& look, const Element& element, bool* failed) {
  auto answer = look.attribute(element, "AXParent");
  if (failed && answer.failed()) *failed = true;
  return answer.element();
}

std::optional<Element> climb(Look& look, const Element& element,
                             const std::function<bool(const Element&)>& accept) {
  std::optional<Element> current = element;
  for (size_t taken = 1; current; ++taken) {
    if (accept(*current)) return current;
    // The parent of the last entry that fits is not read.
    if (taken >= kMostAncestors) break;
    current = parentIn(look, *current);
  }
  return std::nullopt;
}

std::optional<Element> firstInAncestry(Look& look, const Element& element, const StopAt& test) {
  return climb(look, element, [&](const Element& up) { return test(entryOf(look, up)); });
}

bool isLeafRole(std::string_view role) {
  return std::find(kLeafRoles.begin(), kLeafRoles.end(), role) != kLeafRoles.end();
}

std::optional<platform::Point> point(const Element& element) {
  auto rect = platform::readFrame(element);
  if (!rect) return std::nullopt;
  return platform::centre(*rect);
}

std::string clean(std::string_view text) {
  return platform::trim(text, U"\uFEFF\u200B");
}

}  // namespace courier
