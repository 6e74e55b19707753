// Typed reading of accessibility values, and the rule for an attribute that is not there.
// `readAttribute` and `readRow` keep what the desktop answered as one of three states (a value,
// absent, or failed with its code), so each tool decides at its call site what a failure means to
// it: treated as absent (`answer.text()`, which is none for both), or its own failure
// (`if (answer.failed()) ...`). Every typed view answers none for a value of another kind.
//
//   platform::Row row = platform::readRow(button, {"AXRole", "AXTitle", "AXEnabled"}, &look);
//   if (row["AXTitle"].failed()) fail(...);            // this tool's rule for a broken read
//   bool enabled = row["AXEnabled"].bridgedTruth().value_or(false);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

// An answer that says the attribute is not there rather than that the request broke: an
// element that vanished (-25202), an unsupported attribute (-25205), one not implemented
// (-25208), or no value (-25212).
bool isAbsence(AXError code);

// How a list read treats an entry of another kind: Strict drops the whole list, Lenient skips
// the entry.
enum class ListPolicy { Strict, Lenient };

// One attribute's answer: a value present, absent (the read succeeded without a value, or
// failed with an absence code), or failed with another code. A value of another kind than a
// view asks for is none in that view, whatever the state.
class Answer {
 public:
  enum class State { Present, Absent, Failed };

  Answer() : Answer(State::Absent, kAXErrorSuccess, Value()) {}
  // The answer of a single-attribute request.
  static Answer of(AXResult<Value> result);
  // The answer one slot of a multiple-attribute request gave: an ErrorSlot holds its code. The
  // value stays where it is (in its row), shared.
  static Answer ofSlot(std::shared_ptr<const Value> slot);
  static Answer failure(AXError code) { return Answer(State::Failed, code, Value()); }
  static Answer absence(AXError code) { return Answer(State::Absent, code, Value()); }

  State state() const { return state_; }
  bool present() const { return state_ == State::Present; }
  bool absent() const { return state_ == State::Absent; }
  bool failed() const { return state_ == State::Failed; }
  // kAXErrorSuccess for a value, or for a success without one; the desktop's code otherwise.
  AXError code() const { return code_; }
  // The value; null unless present.
  const Value* value() const { return present() ? &held() : nullptr; }

  std::optional<std::string> text() const;
  std::optional<bool> truth() const;
  std::optional<bool> bridgedTruth() const;  // see bridgedTruthOf
  std::optional<double> number() const;
  std::optional<Element> element() const;
  std::optional<std::vector<Element>> elements(ListPolicy policy) const;
  std::optional<std::vector<std::string>> texts(ListPolicy policy) const;
  std::optional<Point> point() const;
  std::optional<Size> size() const;
  std::optional<Url> url() const;

  friend bool operator==(const Answer& a, const Answer& b) {
    return a.state_ == b.state_ && a.code_ == b.code_ && a.held() == b.held();
  }

 private:
  Answer(State state, AXError code, Value value)
      : state_(state),
        code_(code),
        value_(value.empty() ? nullptr : std::make_shared<const Value>(std::move(value))) {}
  Answer(State state, AXError code, std::shared_ptr<const Value> value)
      : state_(state), code_(code), value_(std::move(value)) {}
  const Value& held() const;  // the value, or an empty one
  State state_;
  AXError code_;
  // Shared by the answer's copies (a look keeps one, the caller gets another) and, for a slot,
  // with its row: never changed once made.
  std::shared_ptr<const Value> value_;
};

// The answer of one multiple-attribute request, looked up by attribute name. A request that
// failed as a whole gives every name its code (absent for an absence code, failed otherwise);
// one that answered a wrong number of values gives every name a failure (kAXErrorFailure).
class Row {
 public:
  Row() = default;  // no request: every name is failed (kAXErrorIllegalArgument)
  Row(std::vector<std::string> names, AXResult<Value::List> answer);

  // The answer for `name`; a name that was not asked for is a failure with
  // kAXErrorIllegalArgument (a mistake of the caller, never one of the desktop).
  Answer operator[](std::string_view name) const;
  // The request's own code; kAXErrorSuccess when it answered, whatever its slots hold.
  AXError error() const { return data_ ? data_->error : kAXErrorIllegalArgument; }
  // The request succeeded with one value per name.
  bool complete() const {
    return data_ && data_->error == kAXErrorSuccess && data_->values.size() == data_->names.size();
  }
  const std::vector<std::string>& names() const;
  bool holds(std::string_view name) const;

 private:
  // Never changed once made: copies of a row (a look's, a walk's) share it.
  struct Data {
    std::vector<std::string> names;
    AXError error;
    Value::List values;
  };
  std::shared_ptr<const Data> data_;
};

class Look;  // platform/look.h

// One attribute request, through `look` when one is given (answered once per look).
Answer readAttribute(const Element& element, const std::string& attribute, Look* look = nullptr);
// One multiple-attribute request, through `look` when one is given.
Row readRow(const Element& element, const std::vector<std::string>& attributes,
            Look* look = nullptr);

// The attribute is known to hold no text: it reads as an empty text or without a value, or
// answers that it has none (-25205, -25212). Any other failure leaves the text unknown, which
// is not empty: a field whose value cannot be read is never typed into.
bool holdsNoText(const Element& element, const std::string& attribute);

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
// reads, when the value is of another kind (`readAttribute(...).text()` and so on, for callers to
// whom absent and failed are the same).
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
std::optional<Rect> readFrame(const Element& element, Look* look = nullptr);

// The label attributes, in the order they are tried.
inline constexpr const char* kLabelAttributes[] = {"AXTitle", "AXDescription", "AXValue"};
// The first label attribute whose text is not empty, untrimmed; "" when none is.
std::string firstLabel(const Element& element, Look* look = nullptr);
// Some label attribute, tried in order, is a non-empty text equal to one of `names` exactly.
// Reading stops at the first that matches.
bool hasLabel(const Element& element, const std::vector<std::string>& names, Look* look = nullptr);

// `element` followed by its ancestors ("AXParent"), nearest first, at most `mostEntries`
// entries; the chain ends at a parent that cannot be read as an element. The parent of the
// last entry that fits is not read.
std::vector<Element> ancestry(const std::optional<Element>& element, size_t mostEntries,
                              Look* look = nullptr);
// `ancestor` is `element` or one of its ancestors within `mostEntries` entries of the chain
// (the element itself is the first). The climb stops at the ancestor.
bool reaches(const std::optional<Element>& element, const std::optional<Element>& ancestor,
             size_t mostEntries, Look* look = nullptr);

}  // namespace platform
