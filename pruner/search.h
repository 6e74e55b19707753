// How sidebar-pruner reads Codex: the rule that a broken request fails (`unbroken`), the bounded
// depth-first search, labels in two languages, buttons, dialogs, menus, ancestry, a press that
// refuses disabled controls, and deadline polling that fails.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax.h"
#include "platform/look.h"
#include "platform/platform.h"
#include "platform/polling.h"
#include "pruner/failure.h"

namespace pruner {

using platform::Element;
using platform::Look;
using platform::readAttribute;
using platform::readRow;
using Labels = std::vector<std::string>;

// A list of texts made once and never destroyed: a call's thread, or a session's expiry, may
// still read it while the process exits (a worker that ended leaves its calls running).
inline const Labels& lasting(std::initializer_list<std::string> texts) {
  return *new Labels(texts);
}

// A point on the desktop's monotonic clock, in seconds.
using Deadline = double;
inline Deadline after(platform::Platform& desktop, double seconds) {
  return desktop.now() + seconds;
}

inline constexpr double kSlice = 0.12;
// Elements one search may visit before it gives up.
inline constexpr size_t kSearchLimit = 6500;

inline const Labels& kTextRoles = lasting({"AXHeading", "AXStaticText", "AXHelpTag"});
inline const Labels& kButtonRoles = lasting({"AXButton", "AXMenuButton", "AXPopUpButton"});
inline const Labels& kDialogRoles = lasting({"AXDialog", "AXAlertDialog", "AXSheet"});
inline const Labels& kDialogSubroles =
    lasting({"AXDialog", "AXAlertDialog", "AXApplicationAlertDialog", "AXApplicationDialog",
             "AXSystemDialog"});

// The kit's label attributes, in the order they are tried, as the names of one request (lasting).
inline const Labels& kLabelNames =
    *new Labels(std::begin(platform::kLabelAttributes), std::end(platform::kLabelAttributes));

// Every read below takes the look it is part of: a request already answered in it is not asked
// again. Without one, everything is read afresh.

// The pruner's rule for what Codex answers: an attribute that is not there is absent, a broken
// request (a time-out among them) fails the operation. The answer, or for a row each of its
// names, passes when it did not fail.
platform::Answer unbroken(platform::Answer answer);
platform::Row unbroken(platform::Row row);
// The text a row holds under `name`; "" for any other kind or none.
std::string textIn(const platform::Row& row, const std::string& name);

// The text is not empty and equals a member exactly.
bool equalsAny(const std::string& text, const Labels& labels);
// The English and the Chinese pattern, each with every "{}" replaced by the name as it is.
Labels labels(const std::string& name, const std::string& english, const std::string& chinese);
// One of `names` in the row holds a text equal to a label.
bool anyEquals(const platform::Row& row, const Labels& names, const Labels& labels);
// "AXTitle", "AXDescription" or "AXValue" (read in one request, absent ones passed over)
// equals a label; fails on a broken read.
bool hasLabel(const Element& element, const Labels& labels, Look* look = nullptr);

// The application's "AXWindows", or none when that is not a list.
std::vector<Element> windows(const Element& application, Look* look = nullptr);

using Predicate =
    std::function<bool(const Element&, const std::string& role, const std::string& subrole)>;
// Every element at or below the starts, in visiting order (depth first, last child first),
// for which the predicate holds. Menu bars are not entered. Fails past 6500 elements or the
// deadline, and on a broken request; an element that vanished meanwhile is passed over.
std::vector<Element> findAll(const std::vector<Element>& starts, const Predicate& predicate,
                             Deadline deadline, Look* look = nullptr);

// The element carries a label, or an element of a text role below it does.
bool containsText(const Element& element, const Labels& labels, Deadline deadline,
                  Look* look = nullptr);
// The elements of a button role below (and at) the element that carry a label.
std::vector<Element> buttons(const Element& element, const Labels& labels, Deadline deadline,
                             Look* look = nullptr);
// Every dialog in the application's windows.
std::vector<Element> dialogs(const Element& application, Deadline deadline, Look* look = nullptr);
// The single dialog, or none; fails when there are several.
std::optional<Element> onlyDialog(const Element& application, Deadline deadline,
                                  Look* look = nullptr);
// The dialogs and the menus of the application, found in one search from its windows, its own
// children and the menu the focused element lies in.
struct Overlays {
  std::vector<Element> dialogs, menus;
  // The single dialog, or none; fails when there are several.
  std::optional<Element> onlyDialog() const;
  bool empty() const { return dialogs.empty() && menus.empty(); }
};
Overlays overlays(const Element& application, Deadline deadline, Look* look = nullptr);
// Where menus are looked for: the windows (as read from the application), the application's
// children, the focused menu.
std::vector<Element> overlayStarts(const Element& application, std::vector<Element> windows,
                                   Look* look = nullptr);
// Adds the element to the overlays when it is a dialog or a menu.
void noteOverlay(Overlays& overlays, const Element& element, const std::string& role,
                 const std::string& subrole);

// The list's only member; fails with the message unless it has exactly one.
Element one(const std::vector<Element>& list, const std::string& message);
bool sameElement(const std::optional<Element>& a, const std::optional<Element>& b);
// The element is one of the list (by sameElement).
bool contains(const std::vector<Element>& list, const std::optional<Element>& element);
// The ancestor is the element or one of its first 99 ancestors.
bool underElement(const std::optional<Element>& element, const std::optional<Element>& ancestor);
// The centre of the element's frame; fails without a frame of positive size.
platform::Point centerOf(const Element& element);
// Fails unless Codex is the active application and has not ended.
void front(platform::Platform& desktop, const platform::RunningApp& codex);
bool isActive(platform::Platform& desktop, const platform::RunningApp& codex);
// Presses the element; fails when it is absent or disabled, or Codex refuses the press. A press
// that Codex did not answer within the messaging time-out counts as pressed.
void press(const std::optional<Element>& element);

// Deadline polling with a failure: the condition's first value, tried at once and after each
// 0.12 s slice while the clock is before the deadline; fails with the message afterwards. A
// failure of the condition ends the wait at once. `what` names the condition for the trace.
template <class Condition>
auto waitFor(platform::Platform& desktop, const std::string& message, const std::string& what,
             Deadline deadline, Condition&& condition) -> platform::polling::Yield<Condition> {
  auto yielded = platform::pollUntil(desktop, deadline - desktop.now(), kSlice, what,
                                     std::forward<Condition>(condition));
  if (!yielded) fail(message);
  return yielded;
}
// The same wait with the caller's look, started afresh by every try; once the wait ends it
// holds what the last try read.
template <class Condition>
auto waitFor(platform::Platform& desktop, const std::string& message, const std::string& what,
             Deadline deadline, Look& look, Condition&& condition) -> decltype(condition(look)) {
  auto yielded = platform::pollUntil(desktop, deadline - desktop.now(), kSlice, what, look,
                                     std::forward<Condition>(condition));
  if (!yielded) fail(message);
  return yielded;
}

}  // namespace pruner
