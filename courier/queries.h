// Read-only queries over the client's element tree. None of them fails: a refused read or a
// value of the wrong kind counts as absent and gives the empty value. They are agent-courier's
// names and policies over the shared kit (lists of the wrong kind are dropped whole).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax.h"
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

// The attribute's value when it is text, else "".
std::string text(const Element& element, const std::string& attribute);
std::string role(const Element& element);
// The raw value, or none when the read fails.
std::optional<platform::Value> attr(const Element& element, const std::string& attribute);
// The attribute's value when it is a boolean, else none.
std::optional<bool> truth(const Element& element, const std::string& attribute);
// AXDOMClassList when it is a list of texts, else empty.
std::vector<std::string> cls(const Element& element);
// Some class equals `name` or begins with `name` + "-".
bool has(const Element& element, std::string_view name);
// The class list holds `name` exactly.
bool hasExactly(const Element& element, std::string_view name);
// Some class contains `part` anywhere in it (hashed class names carry their stem inside).
bool classContains(const Element& element, std::string_view part);
// AXChildren when it is a list of elements, else empty.
std::vector<Element> children(const Element& element);
std::optional<Element> parent(const Element& element);
// The first non-empty text of AXTitle, AXDescription, AXValue, untrimmed.
std::string label(const Element& element);
// One of the label attributes is a non-empty text equal to one of `names`.
bool match(const Element& element, const std::vector<std::string>& names);
// The walk's rules: pre-order, at most kMostNodes, static texts, images, text areas, text
// fields and menu bars not entered.
platform::WalkRules pageWalk();
// `root` and its descendants in pre-order, within pageWalk().
std::vector<Element> nodes(const Element& root);
// Visits the elements of nodes(root) in the same order, each with the role the walk read for
// it, until `visit` answers true. Searches use it to stop at the first hit and to reuse the
// role instead of reading it a second time.
void walk(const Element& root,
          const std::function<bool(const Element&, const std::string& role)>& visit);
// The on-screen rectangle; none without a position, a size, or with an empty size.
std::optional<Rect> frame(const Element& element);
std::optional<platform::Point> point(const Element& element);
// The element and its ancestors, nearest first, at most kMostAncestors entries.
std::vector<Element> ancestry(const std::optional<Element>& element);
// Trimmed at both ends of white space, line breaks, U+FEFF and U+200B.
std::string clean(std::string_view text);

bool isLeafRole(std::string_view role);

// What one multiple-attribute read tells of an element: the walk's attributes and the ones the
// searches of the sidebar and the page test, so a search costs one request per element.
struct Read {
  Element element;
  std::string role;
  std::vector<Element> children;
  std::vector<std::string> classes;
  std::string title, description, value;
  std::string help, identifier, domIdentifier;
  std::string subrole;
  // The request failed (or answered a broken slot): nothing is known of the element, nor of what
  // lies below it.
  bool failed = false;
  // Its AXValue alone could not be read: `value` is empty, but what the element shows is not
  // known.
  bool valueFailed = false;

  std::string label() const;                                   // as `label`
  bool labelled(const std::vector<std::string>& names) const;  // as `match`
  bool has(std::string_view name) const;                       // as `has`
  bool hasExactly(std::string_view name) const;                // as `hasExactly`
  bool classContains(std::string_view part) const;             // as `classContains`
};
// One element read as a walk reads it, in one request.
Read readOne(const Element& element);
// Visits what nodes(root) lists, in the same order and bounds, each element read in one
// request, until `visit` answers true.
void walkRead(const Element& root, const std::function<bool(const Read&)>& visit);
// walkRead(top.element) after its first element: `top` as a walk read it is not read again,
// the walk goes on with its children (none for a leaf role) within the same bound.
void walkReadBelow(const Read& top, const std::function<bool(const Read&)>& visit);
// The whole walk kept, with the extent of every element's subtree in it: the subtree of entry i
// is entries i to i + extent[i] - 1, in the order nodes() of that element gives them (when the
// reading is complete, that is, not cut at kMostNodes).
struct Reading {
  std::vector<Read> entries;
  std::vector<size_t> extent;
  bool complete = true;
  bool stopped = false;  // readTreeUntil: the last entry is the one it stopped at
};
Reading readTree(const Element& root);
// Some element of the reading could not be read: what it shows is not the whole page, so an
// answer that rests on not finding something in it is no answer.
bool anyFailed(const Reading& reading);
// readTree up to the first element `stopAt` accepts: a first-match search whose reading, when
// nothing matched, is the whole walk and serves the next questions about the same page. A
// reading that stopped is not complete.
Reading readTreeUntil(const Element& root, const std::function<bool(const Read&)>& stopAt);
// Entry i's subtree is whole in the reading: the reading is complete, or the walk went on past
// the subtree's last entry (it was not cut inside it).
bool wholeIn(const Reading& reading, size_t i);
// The reading of entry i's subtree: taken from `reading` when it is whole there, else read
// afresh.
Reading subtree(const Reading& reading, size_t i);

// The index of entry i's parent in the reading; none for its root. Every reading is a walk's
// pre-order from its root, whole or cut short, so an entry's ancestors up to the root are in it.
std::optional<size_t> parentIn(const Reading& reading, size_t i);
// The nearest of entry i and its ancestors inside the reading, within the kMostAncestors
// entries of its ancestry, that `test` accepts; none when no entry inside does.
std::optional<size_t> ancestorIn(const Reading& reading, size_t i,
                                 const std::function<bool(const Read&)>& test);

// The first entry of entry i's ancestry (itself first, at most kMostAncestors entries) that
// `test` accepts: inside the reading from its entries, above its root by one read each.
std::optional<Element> firstInAncestry(const Reading& reading, size_t i,
                                       const std::function<bool(const Read&)>& test);

// Class tests on a class list, as `has` and `classContains` make them.
bool listHasClass(const std::vector<std::string>& classes, std::string_view name);
bool listContainsClass(const std::vector<std::string>& classes, std::string_view part);

// Tells, for entries of a reading, whether the entry or one of its ancestors (the kMostAncestors
// entries of its ancestry) has a class list that `test` accepts, or, given a test of the whole
// read, is an element that test accepts. The ancestors inside the reading are taken from it
// (an entry's ancestors up to the root always are, whole or cut short), and those above its
// root are read once, one request each, when some entry's ancestry first reaches them.
class ClassInAncestry {
 public:
  using Test = std::function<bool(const std::vector<std::string>& classes)>;
  using ReadTest = std::function<bool(const Read& entry)>;
  ClassInAncestry(const Reading& reading, Test test);
  ClassInAncestry(const Reading& reading, ReadTest test);
  bool operator()(size_t entry);

 private:
  const Reading& reading_;
  ReadTest test_;
  std::vector<std::optional<size_t>> parent_;  // each entry's parent in the reading
  bool aboveRead_ = false;
  std::vector<Element> above_;  // the root's ancestors, nearest first
  std::vector<std::optional<bool>> aboveHolds_;
};

// The first element of nodes(root) with this role, read by a walk that stops there.
std::optional<Element> firstWithRole(const Element& root, std::string_view wanted);
// The first element of nodes(root) that `test(element, role)` accepts, read by a walk that
// stops there.
std::optional<Element> firstOf(
    const Element& root, const std::function<bool(const Element&, const std::string& role)>& test);

}  // namespace courier
