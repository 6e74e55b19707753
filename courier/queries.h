// Read-only queries over the client's element tree. None of them fails: a refused read or a
// value of the wrong kind counts as absent and gives the empty value. They are agent-courier's
// names and policies over the shared kit (lists of the wrong kind are dropped whole).
//
// Every search walks through a look (`Look`): what the look has already read is not asked
// again, so a search of a page that another search has just walked costs nothing, and the same
// code serves the live page and the page as it was last read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax.h"
#include "platform/look.h"
#include "platform/platform.h"
#include "platform/tree.h"

namespace courier {

using platform::Element;
using platform::Rect;

// Bounds of the walks: client pages are large and every read is a message to the client.
inline constexpr size_t kMostNodes = 4800;
inline constexpr size_t kMostAncestors = 55;
// The run-loop slice of every deadline polling (platform::pollUntil), and the usual time-out.
inline constexpr double kSlice = 0.14;
inline constexpr double kDefaultWait = 4;

using platform::Look;

// The centre of the element's on-screen rectangle; none without a frame.
std::optional<platform::Point> point(const Element& element);
// Trimmed at both ends of white space, line breaks, U+FEFF and U+200B.
std::string clean(std::string_view text);

bool isLeafRole(std::string_view role);

// One element as a walk reads it, in one multiple-attribute request: the walk's attributes and
// the ones the searches of the sidebar and the page test, so a search costs one request per
// element.
struct Entry {
  Element element;
  std::string role;   // "" when unreadable or not text
  platform::Row row;  // the answers to kEntryAttributes

  // The request failed (or answered a broken role or children): nothing is known of the
  // element, nor of what lies below it.
  bool failed() const;
  // Its AXValue alone could not be read: what the element shows is not known.
  bool valueFailed() const;
  // The attribute's text; "" when absent, failed or of another kind.
  std::string text(std::string_view attribute) const;
  // AXChildren and AXDOMClassList when they are lists of elements and of texts; else empty.
  std::vector<Element> children() const;
  std::vector<std::string> classes() const;
  // The first non-empty text of AXTitle, AXDescription, AXValue, untrimmed.
  std::string label() const;
  // One of the label attributes is a non-empty text equal to one of `names`.
  bool labelled(const std::vector<std::string>& names) const;
  // Some class equals `name` or begins with `name` + "-".
  bool has(std::string_view name) const;
  // The class list holds `name` exactly.
  bool hasExactly(std::string_view name) const;
  // Some class contains `part` anywhere in it (hashed class names carry their stem inside).
  bool classContains(std::string_view part) const;
};
// The names each element of a walk is read with.
extern const std::vector<std::string> kEntryAttributes;
// One element read as a walk reads it, through the look.
Entry entryOf(Look& look, const Element& element);

// What a walk visited: its entries in pre-order from its root. The look it walked through keeps
// their rows, each entry's parent among them.
struct WalkRecord {
  std::vector<Entry> entries;
  bool complete = true;  // not cut at kMostNodes nor stopped
  bool stopped = false;  // the last entry is the one the walk stopped at
};
// Walks `root` within the walk's bounds (pre-order, at most kMostNodes, static texts, images,
// text areas, text fields and menu bars not entered) through `look`, until `stopAt` accepts the
// entry just recorded (its ancestors are in the look by then).
using StopAt = std::function<bool(const Entry& entry)>;
WalkRecord walkRecord(Look& look, const Element& root, const StopAt& stopAt = nullptr);
// The first element of the walk of `root` that `test` accepts; the walk stops there.
std::optional<Element> firstWhere(Look& look, const Element& root, const StopAt& test);
// The first element of the walk with this role.
std::optional<Element> firstWithRole(Look& look, const Element& root, std::string_view wanted);
// Some element of the record could not be read: what it shows is not the whole page, so an
// answer that rests on not finding something in it is no answer.
bool anyFailed(const WalkRecord& record);

// The element's AXParent read through the look (answered from the row of a walked element).
// `failed`, when given, is set when that read fails otherwise than by the attribute's absence.
std::optional<Element> parentIn(Look& look, const Element& element, bool* failed = nullptr);
// Climbs from the element through its ancestry, nearest first, within kMostAncestors entries
// (the element itself the first), parent by parent as parentIn reads them: the ancestors a walk
// through the look has read cost nothing, those above it one read each, once. Stops at the
// first that `accept` takes and answers it.
std::optional<Element> climb(Look& look, const Element& element,
                             const std::function<bool(const Element&)>& accept);
// The first of the element's ancestry whose entry (read through the look) `test` accepts.
std::optional<Element> firstInAncestry(Look& look, const Element& element, const StopAt& test);

}  // namespace courier
