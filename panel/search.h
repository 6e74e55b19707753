// Reading the open panel's tree: attribute reads, the bounded breadth-first search by
// identifier, the ancestry test and the walk over the column browser's selection.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace panel {

using platform::Element;

// Search limits: every examined element costs one round trip to the client.
inline constexpr int kSearchLimit = 260;
inline constexpr int kAncestryLimit = 15;   // the element and 14 ancestors
inline constexpr int kSelectionDepth = 12;  // levels below the browser
inline constexpr size_t kSelectionFanOut = 64;

// The attribute's value; nothing when the element is absent or the request fails.
std::optional<platform::Value> value(const std::optional<Element>& element,
                                     const std::string& attribute);
std::optional<Element> elementValue(const std::optional<Element>& element,
                                    const std::string& attribute);
std::optional<std::string> textValue(const std::optional<Element>& element,
                                     const std::string& attribute);

// The application's "AXWindows", or no windows; entries that are not elements are passed over.
std::vector<Element> windows(const Element& application);

// The first element in breadth-first order with this identifier (and role, when given), within
// kSearchLimit examined elements (unreadable ones count). Web areas, browsers, outlines, tables
// and menu bars are examined but not entered.
std::optional<Element> controlWithIdentifier(const std::vector<Element>& starts,
                                             const std::string& identifier,
                                             const std::optional<std::string>& role = std::nullopt);

// One element searched for by identifier (and role, when given).
struct Wanted {
  std::string identifier;
  std::optional<std::string> role;
  bool ends = false;  // finding it ends the search: the caller needs nothing more then
};
// For each wanted element, what controlWithIdentifier would find for it, from one search: the
// same order and bound, ended as soon as every one is found or one that ends it is.
std::vector<std::optional<Element>> controlsWithIdentifiers(const std::vector<Element>& starts,
                                                            const std::vector<Wanted>& wanted);

// An element a search found, with the role and children the search read of it.
struct Found {
  Element element;
  std::string role;
  std::vector<Element> children;
};
// What controlWithIdentifier finds (any role), with what was read of it.
std::optional<Found> foundWithIdentifier(const std::vector<Element>& starts,
                                         const std::string& identifier);
// controlsWithIdentifiers from `top`, found just before by `topIdentifier`: the search reads
// only below it, taking its role, identifier and children as the earlier search read them.
std::vector<std::optional<Element>> controlsWithIdentifiers(const Found& top,
                                                            const std::string& topIdentifier,
                                                            const std::vector<Wanted>& wanted);

// True when `element` is `ancestor` or lies under it, within 15 levels.
bool within(const std::optional<Element>& element, const std::optional<Element>& ancestor);

// Adds the canonical paths of the file URLs selected under `element` to `paths`. Only items
// inside the selection of a list, outline or table count; other elements are passed through.
void collectSelectedPaths(const std::optional<Element>& element, std::set<std::string>& paths,
                          int depth, bool inSelection);

}  // namespace panel
