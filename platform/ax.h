// Typed reading of accessibility values, and the rule for an attribute that is not there.
// Every reader answers none for a value of another kind; which absent answer a tool turns into
// what is the tool's own rule (its one-line wrappers say so).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// An answer that says the attribute is not there rather than that the request broke: an
// element that vanished (-25202), an unsupported attribute (-25205), one not implemented
// (-25208), or no value (-25212).
bool isAbsence(AXError code);
// The read succeeded without a value, or failed with an absence code.
bool isAbsent(const AXResult<Value>& answer);

// The attribute is known to hold no text: it reads as an empty text or without a value, or
// answers that it has none (-25205, -25212). Any other failure leaves the text unknown, which
// is not empty: a field whose value cannot be read is never typed into.
bool holdsNoText(const Element& element, const std::string& attribute);

// How a list read treats an entry of another kind: Strict drops the whole list, Lenient skips
// the entry.
enum class ListPolicy { Strict, Lenient };

// Views of a value; none when it holds another kind.
std::optional<std::string> textOf(const Value& value);
std::optional<bool> truthOf(const Value& value);
// A boolean, or the number 1 or 0: Chromium reports a check box's state as a number, which
// bridges to a truth value only as 0 or 1.
std::optional<bool> bridgedTruthOf(const Value& value);
std::optional<double> numberOf(const Value& value);
std::optional<Element> elementOf(const Value& value);  // a valid element only
std::optional<std::vector<Element>> elementsOf(const Value& value, ListPolicy policy);
std::optional<std::vector<std::string>> textsOf(const Value& value, ListPolicy policy);
std::optional<Point> pointOf(const Value& value);
std::optional<Size> sizeOf(const Value& value);
std::optional<Url> urlOf(const Value& value);

// One attribute read of `element`; none when the request fails (any code) or, for the typed
// reads, when the value is of another kind.
std::optional<Value> readValue(const Element& element, const std::string& attribute);
std::optional<std::string> readText(const Element& element, const std::string& attribute);
std::optional<bool> readTruth(const Element& element, const std::string& attribute);
std::optional<double> readNumber(const Element& element, const std::string& attribute);
std::optional<Element> readElement(const Element& element, const std::string& attribute);
std::optional<std::vector<Element>> readElements(const Element& element,
                                                 const std::string& attribute, ListPolicy policy);
std::optional<std::vector<std::string>> readTexts(const Element& element,
                                                  const std::string& attribute, ListPolicy policy);

// An on-screen rectangle, in the screen coordinates the accessibility frames use.
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
Point centre(const Rect& rect);
// "AXPosition" then "AXSize" (the size is not read when the position is missing); none
// without a point and a size, or with a width or height that is not above 0.
std::optional<Rect> readFrame(const Element& element);

// The label attributes, in the order they are tried.
inline constexpr const char* kLabelAttributes[] = {"AXTitle", "AXDescription", "AXValue"};
// The first label attribute whose text is not empty, untrimmed; "" when none is.
std::string firstLabel(const Element& element);
// Some label attribute, tried in order, is a non-empty text equal to one of `names` exactly.
// Reading stops at the first that matches.
bool hasLabel(const Element& element, const std::vector<std::string>& names);

// `element` followed by its ancestors ("AXParent"), nearest first, at most `mostEntries`
// entries; the chain ends at a parent that cannot be read as an element. The parent of the
// last entry that fits is not read.
std::vector<Element> ancestry(const std::optional<Element>& element, size_t mostEntries);
// `ancestor` is `element` or one of its ancestors within `mostEntries` entries of the chain
// (the element itself is the first). The climb stops at the ancestor.
bool reaches(const std::optional<Element>& element, const std::optional<Element>& ancestor,
             size_t mostEntries);

}  // namespace platform
