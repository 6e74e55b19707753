#include "platform/ax.h"

#include <algorithm>

#include "platform/look.h"

namespace platform {

namespace {

template <class T>
std::optional<T> as(const Value& value) {
  if (const auto* held = value.as<T>()) return *held;
  return std::nullopt;
}

template <class T>
std::optional<std::vector<T>> listOf(const Value& value, ListPolicy policy) {
  const auto* list = value.as<Value::List>();
  if (!list) return std::nullopt;
  std::vector<T> out;
  out.reserve(list->size());
  for (const auto& entry : *list) {
    std::optional<T> item;
    if constexpr (std::is_same_v<T, Element>)
      item = elementOf(entry);
    else
      item = as<T>(entry);
    if (item)
      out.push_back(std::move(*item));
    else if (policy == ListPolicy::Strict)
      return std::nullopt;
  }
  return out;
}

}  // namespace

bool isAbsence(AXError code) {
  return code == kAXErrorInvalidUIElement || code == kAXErrorAttributeUnsupported ||
         code == kAXErrorNotImplemented || code == kAXErrorNoValue;
}

Answer Answer::of(AXResult<Value> result) {
  if (!result.ok()) return isAbsence(result.error) ? absence(result.error) : failure(result.error);
  if (result.value.empty()) return absence(kAXErrorSuccess);
  return Answer(State::Present, kAXErrorSuccess, std::move(result.value));
}

Answer Answer::ofSlot(std::shared_ptr<const Value> slot) {
  if (const auto* error = slot->as<ErrorSlot>())
    return isAbsence(error->code) ? absence(error->code) : failure(error->code);
  if (slot->empty()) return absence(kAXErrorSuccess);
  return Answer(State::Present, kAXErrorSuccess, std::move(slot));
}

const Value& Answer::held() const {
  static const Value none;
  return value_ ? *value_ : none;
}

std::optional<std::string> Answer::text() const {
  return textOf(held());
}
std::optional<bool> Answer::truth() const {
  return truthOf(held());
}
std::optional<bool> Answer::bridgedTruth() const {
  return bridgedTruthOf(held());
}
std::optional<double> Answer::number() const {
  return numberOf(held());
}
std::optional<Element> Answer::element() const {
  return elementOf(held());
}
std::optional<std::vector<Element>> Answer::elements(ListPolicy policy) const {
  return elementsOf(held(), policy);
}
std::optional<std::vector<std::string>> Answer::texts(ListPolicy policy) const {
  return textsOf(held(), policy);
}
std::optional<Point> Answer::point() const {
  return pointOf(held());
}
std::optional<Size> Answer::size() const {
  return sizeOf(held());
}
std::optional<Url> Answer::url() const {
  return urlOf(held());
}

Row::Row(std::vector<std::string> names, AXResult<Value::List> answer)
    : data_(std::make_shared<const Data>(
          Data{std::move(names), answer.error, std::move(answer.value)})) {}

const std::vector<std::string>& Row::names() const {
  static const std::vector<std::string> none;
  return data_ ? data_->names : none;
}

bool Row::holds(std::string_view name) const {
  const auto& all = names();
  return std::find(all.begin(), all.end(), name) != all.end();
}

Answer Row::operator[](std::string_view name) const {
  const auto& all = names();
  auto at = std::find(all.begin(), all.end(), name);
  if (at == all.end()) return Answer::failure(kAXErrorIllegalArgument);
  if (data_->error != kAXErrorSuccess)
    return isAbsence(data_->error) ? Answer::absence(data_->error) : Answer::failure(data_->error);
  if (!complete()) return Answer::failure(kAXErrorFailure);
  const Value& slot = data_->values[static_cast<size_t>(at - all.begin())];
  return Answer::ofSlot(std::shared_ptr<const Value>(data_, &slot));
}

Answer readAttribute(const Element& element, const std::string& attribute, Look* look) {
  if (look) return look->attribute(element, attribute);
  return Answer::of(copyAttribute(element, attribute));
}

Row readRow(const Element& element, const std::vector<std::string>& attributes, Look* look) {
  if (look) return look->row(element, attributes);
  return Row(attributes, copyAttributes(element, attributes));
}

bool holdsNoText(const Element& element, const std::string& attribute) {
  auto answer = copyAttribute(element, attribute);
  if (!answer.ok())
    return answer.error == kAXErrorAttributeUnsupported || answer.error == kAXErrorNoValue;
  if (answer.value.empty()) return true;
  const auto* text = answer.value.as<std::string>();
  return text && text->empty();
}

std::optional<std::string> textOf(const Value& value) {
  return as<std::string>(value);
}
std::optional<bool> truthOf(const Value& value) {
  return as<bool>(value);
}
std::optional<bool> bridgedTruthOf(const Value& value) {
  if (auto b = truthOf(value)) return b;
  auto n = numberOf(value);
  if (n == 1.0) return true;
  if (n == 0.0) return false;
  return std::nullopt;
}
std::optional<double> numberOf(const Value& value) {
  return as<double>(value);
}
std::optional<Element> elementOf(const Value& value) {
  const auto* element = value.as<Element>();
  if (!element || !element->valid()) return std::nullopt;
  return *element;
}
std::optional<std::vector<Element>> elementsOf(const Value& value, ListPolicy policy) {
  return listOf<Element>(value, policy);
}
std::optional<std::vector<std::string>> textsOf(const Value& value, ListPolicy policy) {
  return listOf<std::string>(value, policy);
}
std::optional<Point> pointOf(const Value& value) {
  return as<Point>(value);
}
std::optional<Size> sizeOf(const Value& value) {
  return as<Size>(value);
}
std::optional<Url> urlOf(const Value& value) {
  return as<Url>(value);
}

std::optional<Value> readValue(const Element& element, const std::string& attribute) {
  auto answer = copyAttribute(element, attribute);
  if (!answer.ok()) return std::nullopt;
  return std::move(answer.value);
}
std::optional<std::string> readText(const Element& element, const std::string& attribute) {
  return readAttribute(element, attribute).text();
}
std::optional<bool> readTruth(const Element& element, const std::string& attribute) {
  return readAttribute(element, attribute).truth();
}
std::optional<double> readNumber(const Element& element, const std::string& attribute) {
  return readAttribute(element, attribute).number();
}
std::optional<Element> readElement(const Element& element, const std::string& attribute) {
  return readAttribute(element, attribute).element();
}
std::optional<std::vector<Element>> readElements(const Element& element,
                                                 const std::string& attribute, ListPolicy policy) {
  return readAttribute(element, attribute).elements(policy);
}
std::optional<std::vector<std::string>> readTexts(const Element& element,
                                                  const std::string& attribute, ListPolicy policy) {
  return readAttribute(element, attribute).texts(policy);
}

Point centre(const Rect& rect) {
  return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

std::optional<Rect> readFrame(const Element& element, Look* look) {
  auto p = readAttribute(element, "AXPosition", look).point();
  if (!p) return std::nullopt;
  auto s = readAttribute(element, "AXSize", look).size();
  if (!s) return std::nullopt;
  if (!(s->width > 0 && s->height > 0)) return std::nullopt;
  return Rect{p->x, p->y, s->width, s->height};
}

std::string firstLabel(const Element& element, Look* look) {
  for (const char* attribute : kLabelAttributes) {
    auto text = readAttribute(element, attribute, look).text().value_or("");
    if (!text.empty()) return text;
  }
  return {};
}

bool hasLabel(const Element& element, const std::vector<std::string>& names, Look* look) {
  for (const char* attribute : kLabelAttributes) {
    auto text = readAttribute(element, attribute, look).text().value_or("");
    if (!text.empty() && std::find(names.begin(), names.end(), text) != names.end()) return true;
  }
  return false;
}

std::vector<Element> ancestry(const std::optional<Element>& element, size_t mostEntries,
                              Look* look) {
  std::vector<Element> chain;
  std::optional<Element> current = element;
  while (current && current->valid() && chain.size() < mostEntries) {
    chain.push_back(*current);
    if (chain.size() >= mostEntries) break;
    current = readAttribute(*current, "AXParent", look).element();
  }
  return chain;
}

bool reaches(const std::optional<Element>& element, const std::optional<Element>& ancestor,
             size_t mostEntries, Look* look) {
  if (!ancestor) return false;
  std::optional<Element> current = element;
  for (size_t compared = 0; current && current->valid() && compared < mostEntries; ++compared) {
    if (*current == *ancestor) return true;
    if (compared + 1 == mostEntries) break;
    current = readAttribute(*current, "AXParent", look).element();
  }
  return false;
}

}  // namespace platform
