// The accessibility requests, on ApplicationServices' AXUIElement functions.
#include <vector>

#include "platform/mac/cf_values.h"
#include "platform/mac/mac_platform.h"

namespace platform::mac {
namespace {

AXUIElementRef makeApplication(Pid pid) {
  return pid == 0 ? AXUIElementCreateSystemWide() : AXUIElementCreateApplication(pid);
}

// A CFArray of CFStrings for names (the caller releases it); null when a name is not UTF-8.
CFArrayRef cfStrings(const std::vector<std::string>& names) {
  std::vector<CFTypeRef> items;
  items.reserve(names.size());
  for (const auto& name : names) {
    CFStringRef s = cfString(name);
    if (s != nullptr) items.push_back(s);
  }
  CFArrayRef list = items.size() == names.size()
                        ? CFArrayCreate(kCFAllocatorDefault, items.data(),
                                        static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks)
                        : nullptr;
  for (CFTypeRef item : items) CFRelease(item);
  return list;
}

// Releases a CoreFoundation object when it goes out of scope.
struct Owned {
  CFTypeRef ref = nullptr;
  ~Owned() {
    if (ref != nullptr) CFRelease(ref);
  }
};

}  // namespace

MacPlatform::MacPlatform() : elements_(makeApplication) {}

AXUIElementRef MacPlatform::acquire(const Element& element) {
  if (element.owner != this) return nullptr;
  return elements_.acquire(element.pid, element.id);
}

Element MacPlatform::handleOf(AXUIElementRef ref) {
  pid_t pid = 0;
  if (AXUIElementGetPid(ref, &pid) != kAXErrorSuccess) pid = 0;
  return Element{this, pid, elements_.intern(ref, pid)};
}

AXError MacPlatform::answered(const Element& element, AXError code) {
  if (code == kAXErrorInvalidUIElement) elements_.forget(element.pid, element.id);
  return code;
}

// The last share lets every AXUIElementRef of the table go; handles made before then find
// nothing, so each request on one answers kAXErrorInvalidUIElement.
ElementHold MacPlatform::holdElements() {
  return elements_.hold();
}

bool MacPlatform::isProcessTrusted() {
  return AXIsProcessTrusted();
}

// The desktop keeps the time-out per element object, so one set on an application element holds
// for the whole process only because the table gives it to every element of the process it takes
// (on the system-wide element it is the process's default, as the desktop has it).
AXError MacPlatform::setMessagingTimeout(const Element& element, double seconds) {
  AXUIElementRef ref = acquire(element);
  if (ref == nullptr) return kAXErrorIllegalArgument;
  Owned held{ref};
  if (element.id == 0 && element.pid != 0)
    elements_.setTimeout(element.pid, static_cast<float>(seconds));
  return answered(element, AXUIElementSetMessagingTimeout(ref, static_cast<float>(seconds)));
}

AXResult<Value> MacPlatform::copyAttribute(const Element& element, const std::string& name) {
  AXUIElementRef ref = acquire(element);
  if (ref == nullptr) return {kAXErrorInvalidUIElement, {}};
  Owned held{ref};
  Owned attribute{cfString(name)};
  if (attribute.ref == nullptr) return {kAXErrorIllegalArgument, {}};
  Owned value;
  AXError code =
      AXUIElementCopyAttributeValue(ref, static_cast<CFStringRef>(attribute.ref), &value.ref);
  if (code != kAXErrorSuccess) return {answered(element, code), {}};
  auto handle = [this](AXUIElementRef e) { return handleOf(e); };
  return {kAXErrorSuccess, toValue(taggedFromCF(value.ref, handle), this)};
}

AXResult<Value::List> MacPlatform::copyAttributes(const Element& element,
                                                  const std::vector<std::string>& names) {
  AXUIElementRef ref = acquire(element);
  if (ref == nullptr) return {kAXErrorInvalidUIElement, {}};
  Owned held{ref};
  Owned attributes{cfStrings(names)};
  if (attributes.ref == nullptr) return {kAXErrorIllegalArgument, {}};
  CFArrayRef values = nullptr;
  AXError code = AXUIElementCopyMultipleAttributeValues(
      ref, static_cast<CFArrayRef>(attributes.ref), 0, &values);
  Owned ownedValues{values};
  if (code != kAXErrorSuccess) return {answered(element, code), {}};
  auto handle = [this](AXUIElementRef e) { return handleOf(e); };
  Value list = toValue(taggedFromCF(values, handle), this);
  auto* items = list.as<Value::List>();
  if (items == nullptr) return {kAXErrorFailure, {}};
  return {kAXErrorSuccess, *items};
}

AXError MacPlatform::setAttribute(const Element& element, const std::string& name,
                                  const Value& value) {
  AXUIElementRef ref = acquire(element);
  if (ref == nullptr) return kAXErrorInvalidUIElement;
  Owned held{ref};
  auto tagged = fromValue(value, this);
  if (!tagged) return kAXErrorIllegalArgument;
  Owned cf{cfFromTagged(*tagged, [this](const Element& e) { return acquire(e); })};
  Owned attribute{cfString(name)};
  if (cf.ref == nullptr || attribute.ref == nullptr) return kAXErrorIllegalArgument;
  return answered(
      element, AXUIElementSetAttributeValue(ref, static_cast<CFStringRef>(attribute.ref), cf.ref));
}

AXError MacPlatform::performAction(const Element& element, const std::string& action) {
  AXUIElementRef ref = acquire(element);
  if (ref == nullptr) return kAXErrorInvalidUIElement;
  Owned held{ref};
  Owned name{cfString(action)};
  if (name.ref == nullptr) return kAXErrorIllegalArgument;
  return answered(element, AXUIElementPerformAction(ref, static_cast<CFStringRef>(name.ref)));
}

AXResult<std::vector<std::string>> MacPlatform::actionNames(const Element& element) {
  AXUIElementRef ref = acquire(element);
  if (ref == nullptr) return {kAXErrorInvalidUIElement, {}};
  Owned held{ref};
  CFArrayRef names = nullptr;
  AXError code = AXUIElementCopyActionNames(ref, &names);
  Owned owned{names};
  if (code != kAXErrorSuccess) return {answered(element, code), {}};
  std::vector<std::string> result;
  CFIndex n = names == nullptr ? 0 : CFArrayGetCount(names);
  for (CFIndex i = 0; i < n; ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(names, i);
    if (item != nullptr && CFGetTypeID(item) == CFStringGetTypeID())
      result.push_back(utf8(static_cast<CFStringRef>(item)));
  }
  return {kAXErrorSuccess, std::move(result)};
}

AXResult<Element> MacPlatform::elementAtPosition(const Element& element, Point at) {
  AXUIElementRef ref = acquire(element);
  if (ref == nullptr) return {kAXErrorInvalidUIElement, {}};
  Owned held{ref};
  AXUIElementRef hit = nullptr;
  AXError code = AXUIElementCopyElementAtPosition(ref, static_cast<float>(at.x),
                                                  static_cast<float>(at.y), &hit);
  Owned owned{hit};
  if (code != kAXErrorSuccess) return {answered(element, code), {}};
  if (hit == nullptr) return {kAXErrorNoValue, {}};
  return {kAXErrorSuccess, handleOf(hit)};
}

}  // namespace platform::mac
