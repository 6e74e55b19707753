// Reading Qwen's window: the bounded element search every step of folder-enlister uses. Each
// examined element comes with its row (`node.row["AXValue"]`); other reads are the kit's.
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

}  // namespace enlister
