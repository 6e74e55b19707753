// The shared ways of acting on the client: pressing through accessibility, a real mouse click,
// hovering a TRAE project row, and the finders of the control or text area to act on. Every
// action checks the front first and posts nothing when it fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "courier/client.h"

namespace courier {

// Front check, then AXPress.
void pressTrae(Client& client, const Element& element);
// A mouse click at the element's centre when hit-testing shows the element there; a covered
// control is pressed instead, a covered link refused.
void click(Client& client, const std::optional<Element>& element);
// Moves the pointer onto the row's title so that TRAE shows the row's buttons; the title and
// its header are looked for in the client's look.
void hoverTraeRow(Client& client, const Element& row);
// Where to hover: near the title's left end, when hit-testing finds the title or the header.
std::optional<platform::Point> hoverPoint(Client& client, const Element& title,
                                          const std::optional<Element>& header);

bool isActionableRole(std::string_view role);
// An actionable element whose label is one of `names`.
bool isControlLabelled(const Entry& entry, const std::vector<std::string>& names);
// The first actionable element of the walk of `root` whose label is one of `names`.
std::optional<Element> firstControl(Look& look, const Element& root,
                                    const std::vector<std::string>& names);
// The same among the entries of a walk already made.
std::optional<Element> firstControl(const WalkRecord& record,
                                    const std::vector<std::string>& names);
// AXEnabled reads as the boolean false; an unreadable or other value counts as enabled.
bool isDisabled(Look& look, const Element& element);
// An enabled text area, where the user writes.
bool isInput(Look& look, const Entry& entry);
// The walk of `root` and the only enabled text area in it (its entry); none when there is none
// or more than one. The walk stops at a second one.
struct InputSearch {
  WalkRecord record;
  std::optional<size_t> at;
};
InputSearch inputIn(Look& look, const Element& root);
// The text area holds no user text: nothing but blanks or a placeholder.
bool blank(Look& look, const Element& element);

}  // namespace courier
