#include "courier/queries.h"

#include <algorithm>
#include <array>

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

platform::WalkRules entryWalk(Look& look) {
  platform::WalkRules rules;
  rules.mostNodes = kMostNodes;
  rules.closedRoles.assign(kLeafRoles.begin(), kLeafRoles.end());
  rules.children = ListPolicy::Strict;
  rules.attributes = kEntryAttributes;
  rules.read = [&look](const Element& element, const std::vector<std::string>& names) {
    return look.attributes(element, names);
  };
  return rules;
}

Entry entryFrom(const platform::WalkNode& node) {
  return Entry{node.element, node.role, node.readable ? node.values : platform::Value::List{},
               node.readable};
}

}  // namespace

const std::vector<std::string> kEntryAttributes = {
    "AXRole",  "AXChildren", "AXDOMClassList", "AXTitle",         "AXDescription",
    "AXValue", "AXHelp",     "AXIdentifier",   "AXDOMIdentifier", "AXSubrole"};

namespace {

const platform::Value* slot(const Entry& entry, std::string_view attribute) {
  if (!entry.readable) return nullptr;
  auto at = std::find(kEntryAttributes.begin(), kEntryAttributes.end(), attribute);
  if (at == kEntryAttributes.end()) return nullptr;
  return &entry.values[static_cast<size_t>(at - kEntryAttributes.begin())];
}

// The slot answered a failure that is not the attribute's absence.
bool broken(const Entry& entry, std::string_view attribute) {
  const auto* value = slot(entry, attribute);
  const auto* error = value ? value->as<platform::ErrorSlot>() : nullptr;
  return error && !platform::isAbsence(error->code);
}

}  // namespace

bool Entry::failed() const {
  // The role and the children decide what the walk sees: a broken slot there hides the subtree.
  return !readable || broken(*this, "AXRole") || broken(*this, "AXChildren");
}

bool Entry::valueFailed() const {
  return broken(*this, "AXValue");
}

std::string Entry::text(std::string_view attribute) const {
  const auto* value = slot(*this, attribute);
  return value ? platform::textOf(*value).value_or("") : std::string();
}

std::vector<Element> Entry::children() const {
  const auto* value = slot(*this, "AXChildren");
  if (!value) return {};
  return platform::elementsOf(*value, ListPolicy::Strict).value_or(std::vector<Element>{});
}

std::vector<std::string> Entry::classes() const {
  const auto* value = slot(*this, "AXDOMClassList");
  if (!value) return {};
  return platform::textsOf(*value, ListPolicy::Strict).value_or(std::vector<std::string>{});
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
  auto answer = look.attributes(element, kEntryAttributes);
  Entry entry{element, {}, {}, answer.ok() && answer.value.size() == kEntryAttributes.size()};
  if (entry.readable) {
    entry.values = std::move(answer.value);
    entry.role = entry.text("AXRole");
  }
  return entry;
}

WalkRecord walkRecord(Look& look, const Element& root, const StopAt& stopAt) {
  WalkRecord record;
  auto walked = platform::walk(root, entryWalk(look), [&](const platform::WalkNode& node) {
    record.entries.push_back(entryFrom(node));
    const Entry& entry = record.entries.back();
    if (stopAt && stopAt(entry)) return platform::WalkStep::Stop;
    if (entry.readable && !isLeafRole(entry.role))
      for (const Element& child : entry.children()) look.noteParent(child, entry.element);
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
  if (auto known = look.walkParent(element)) return known;
  auto answer = look.attribute(element, "AXParent");
  if (!answer.ok()) {
    if (failed && !platform::isAbsence(answer.error)) *failed = true;
    return std::nullopt;
  }
  return platform::elementOf(answer.value);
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
