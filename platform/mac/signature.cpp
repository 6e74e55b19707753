// Code signatures, on the Security framework: the running process's code object by its pid,
// checked against a requirement given as text. Answers the framework's status (0: satisfied).
#include "platform/mac/cf_values.h"
#include "platform/mac/mac_platform.h"

namespace platform::mac {

int32_t MacPlatform::checkSignature(Pid pid, const std::string& requirement) {
  CFStringRef text = cfString(requirement);
  if (text == nullptr) return errSecCSReqInvalid;
  SecRequirementRef parsed = nullptr;
  OSStatus status = SecRequirementCreateWithString(text, kSecCSDefaultFlags, &parsed);
  CFRelease(text);
  if (status != errSecSuccess) return status;

  int32_t number = pid;
  CFNumberRef pidNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
  const void* keys[] = {kSecGuestAttributePid};
  const void* values[] = {pidNumber};
  CFDictionaryRef attributes =
      CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                         &kCFTypeDictionaryValueCallBacks);
  CFRelease(pidNumber);
  SecCodeRef code = nullptr;
  status = SecCodeCopyGuestWithAttributes(nullptr, attributes, kSecCSDefaultFlags, &code);
  CFRelease(attributes);
  if (status == errSecSuccess) {
    status = SecCodeCheckValidity(code, kSecCSDefaultFlags, parsed);
    CFRelease(code);
  }
  CFRelease(parsed);
  return status;
}

}  // namespace platform::mac
