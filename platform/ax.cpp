#include "platform/ax.h"

#include <algorithm>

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

template <class T, class View>
std::optional<T> readAs(const Element& element, const std::string& attribute, View view) {
  auto value = readValue(element, attribute);
  if (!value) return std::nullopt;
  return view(*value);
}

}  // namespace

bool isAbsence(AXError code) {
  return code == kAXErrorInvalidUIElement || code == kAXErrorAttributeUnsupported ||
         code == kAXErrorNotImplemented || code == kAXErrorNoValue;
}

bool isAbsent(const AXResult<Value>& answer) {
  return answer.ok() ? answer.value.empty() : isAbsence(answer.error);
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
  return readAs<std::string>(element, attribute, textOf);
}
std::optional<bool> readTruth(const Element& element, const std::string& attribute) {
  return readAs<bool>(element, attribute, truthOf);
}
std::optional<double> readNumber(const Element& element, const std::string& attribute) {
  return readAs<double>(element, attribute, numberOf);
}
std::optional<Element> readElement(const Element& element, const std::string& attribute) {
  return readAs<Element>(element, attribute, elementOf);
}
std::optional<std::vector<Element>> readElements(const Element& element,
                                                 const std::string& attribute, ListPolicy policy) {
  return readAs<std::vector<Element>>(element, attribute,
                                      [&](const Value& v) { return elementsOf(v, policy); });
}
std::optional<std::vector<std::string>> readTexts(const Element& element,
                                                  const std::string& attribute, ListPolicy policy) {
  return readAs<std::vector<std::string>>(element, attribute,
                                          [&](const Value& v) { return textsOf(v, policy); });
}

Point centre(const Rect& rect) {
  return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

std::optional<Rect> readFrame(const Element& element) {
  auto position = readValue(element, "AXPosition");
  if (!position || position->empty()) return std::nullopt;
  auto size = readValue(element, "AXSize");
  if (!size || size->empty()) return std::nullopt;
  auto p = pointOf(*position);
  auto s = sizeOf(*size);
  if (!p || !s) return std::nullopt;
  if (!(s->width > 0 && s->height > 0)) return std::nullopt;
  return Rect{p->x, p->y, s->width, s->height};
}

std::string firstLabel(const Element& element) {
  for (const char* attribute : kLabelAttributes) {
    auto text = readText(element, attribute).value_or("");
    if (!text.empty()) return text;
  }
  return {};
}

bool hasLabel(const Element& element, const std::vector<std::string>& names) {
  for (const char* attribute : kLabelAttributes) {
    auto text = readText(element, attribute).value_or("");
    if (!text.empty() && std::find(names.begin(), names.end(), text) != names.end()) return true;
  }
  return false;
}

std::vector<Element> ancestry(const std::optional<Element>& element, size_t mostEntries) {
  std::vector<Element> chain;
  std::optional<Element> current = element;
  while (current && current->valid() && chain.size() < mostEntries) {
    chain.push_back(*current);
    if (chain.size() >= mostEntries) break;
    current = readElement(*current, "AXParent");
  }
  return chain;
}

bool reaches(const std::optional<Element>& element, const std::optional<Element>& ancestor,
             size_t mostEntries) {
  if (!ancestor) return false;
  std::optional<Element> current = element;
  for (size_t compared = 0; current && current->valid() && compared < mostEntries; ++compared) {
    if (*current == *ancestor) return true;
    if (compared + 1 == mostEntries) break;
    current = readElement(*current, "AXParent");
  }
  return false;
}

}  // namespace platform
