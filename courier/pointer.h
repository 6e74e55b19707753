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
// Moves the pointer onto the row's title so that TRAE shows the row's buttons.
void hoverTraeRow(Client& client, const Element& row);
// The same for a reading of the row's subtree (the row its first entry): the title and its
// header are looked for there.
void hoverTraeRow(Client& client, const Reading& row);
// Where to hover: near the title's left end, when hit-testing finds the title or the header.
std::optional<platform::Point> hoverPoint(Client& client, const Element& title,
                                          const std::optional<Element>& header);

// The first actionable element of `list` whose label is one of `names`.
std::optional<Element> controlLabelled(const std::vector<Element>& list,
                                       const std::vector<std::string>& names);
// controlLabelled over nodes(root), by one walk that stops at the first match.
std::optional<Element> firstControl(const Element& root, const std::vector<std::string>& names);
// controlLabelled over a reading's entries.
std::optional<Element> controlIn(const Reading& reading, const std::vector<std::string>& names);
bool isActionableRole(std::string_view role);
// AXEnabled reads as the boolean false; an unreadable or other value counts as enabled.
bool isDisabled(const Element& element);
// The single enabled text area of `list`; none when there is none or more than one.
std::optional<Element> input(const std::vector<Element>& list);
// input over nodes(root), by one walk that stops at a second text area.
std::optional<Element> inputIn(const Element& root);
// input over a reading's entries.
std::optional<Element> inputIn(const Reading& reading);
// The same as the index of its entry.
std::optional<size_t> inputAt(const Reading& reading);
// The text area holds no user text: nothing but blanks or a placeholder.
bool blank(const Element& element);

}  // namespace courier
