// Reading Qwen's window: the attribute readers and the bounded element search every step of
// folder-enlister uses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/tree.h"

namespace enlister {

using platform::Element;
using platform::Value;

// The most elements one search examines; an element past them counts as not found.
inline constexpr size_t kSearchLimit = 2500;

// What each examined element is read for, in one request: its role and children (the walk's)
// and the label attributes, in the order they are tried, and the placeholder the draft check
// compares with.
inline constexpr const char* kSearched[] = {"AXRole",        "AXChildren", "AXTitle",
                                            "AXDescription", "AXValue",    "AXPlaceholderValue"};
inline constexpr const char* kLabelAttributes[] = {"AXTitle", "AXDescription", "AXValue"};

// The value of one of kSearched as read with the element; none when that read failed.
const Value* searched(const platform::WalkNode& node, const std::string& name);

using Predicate = std::function<bool(const platform::WalkNode&)>;

// Walks below `root` (itself included) as every search does, giving each examined element to
// `visit`.
platform::Walked search(const Element& root, const platform::WalkVisitor& visit);

// The first element below `root` (itself included), depth first, parents before children and
// children in their accessibility order, for which `predicate` holds. The children of text,
// images, tables, browsers, sheets and menu bars are never read.
std::optional<platform::WalkNode> find(const Element& root, const Predicate& predicate);
// `find` for an element of `role` one of whose label attributes is exactly `label`.
std::optional<platform::WalkNode> labelled(const Element& root, const std::string& role,
                                           const std::string& label);
Predicate isLabelled(const std::string& role, const std::string& label);
// An element of `role` one of whose label attributes is `name` once both are composed (NFC): a
// folder's name as the file system stores it (decomposed, say) and as Qwen shows it may differ
// in form only.
Predicate isNamed(const std::string& role, const std::string& name);

// `find` for each predicate, in one walk that ends once each has matched: every answer is the
// one `find` would give for its predicate alone, as the searches examine the same elements in
// the same order.
std::vector<std::optional<platform::WalkNode>> findEach(const Element& root,
                                                        const std::vector<Predicate>& predicates);

// The attribute's element; none when the read fails or gives something else.
std::optional<Element> element(const Element& e, const std::string& name);
// The attribute's text; empty when the read fails or gives something else.
std::string text(const Element& e, const std::string& name);
// The attribute's raw value; none when the read fails.
std::optional<Value> attribute(const Element& e, const std::string& name);

// A value read as a truth value: a boolean, or the numbers 1 and 0 with which Chromium reports
// check boxes and enabled states (the kit's `bridgedTruthOf`); none for a failed read.
std::optional<bool> truth(const std::optional<Value>& value);
std::optional<bool> truth(const Value* value);

}  // namespace enlister
