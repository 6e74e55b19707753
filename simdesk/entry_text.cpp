#include "simdesk/entry_text.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/platform.h"

namespace simdesk {
namespace {

bool isAccessibilityRequest(std::string_view op) {
  for (auto r : kAccessibilityRequests)
    if (r == op) return true;
  return false;
}

const char* axErrorName(int32_t code) {
  switch (code) {
    case platform::kAXErrorFailure:
      return "failure";
    case platform::kAXErrorIllegalArgument:
      return "illegal argument";
    case platform::kAXErrorInvalidUIElement:
      return "invalid element";
    case platform::kAXErrorCannotComplete:
      return "cannot complete";
    case platform::kAXErrorAttributeUnsupported:
      return "absent";
    case platform::kAXErrorActionUnsupported:
      return "action unsupported";
    case platform::kAXErrorNotImplemented:
      return "not implemented";
    case platform::kAXErrorAPIDisabled:
      return "accessibility disabled";
    case platform::kAXErrorNoValue:
      return "no value";
    default:
      return "error";
  }
}

const char* signatureName(int32_t code) {
  switch (code) {
    case -67050:
      return "requirement not met";
    case -67052:
      return "not a requirement";
    case -67061:
      return "modified bundle";
    case -67068:
      return "no such process";
    default:
      return "error";
  }
}

std::string withCode(const char* name, int32_t code) {
  return std::string(name) + " (" + std::to_string(code) + ")";
}

const char* keyName(unsigned code) {
  switch (code) {
    case platform::kKeyG:
      return "G";
    case platform::kKeyV:
      return "V";
    case platform::kKey3:
      return "3";
    case platform::kKeyReturn:
      return "Return";
    case platform::kKeySpace:
      return "Space";
    case platform::kKeyDelete:
      return "Delete";
    case platform::kKeyEscape:
      return "Escape";
    case platform::kKeyEnter:
      return "Enter";
    case platform::kKeyDownArrow:
      return "Down";
    case platform::kKeyUpArrow:
      return "Up";
    case 123:
      return "Left";
    case 124:
      return "Right";
    default:
      return nullptr;
  }
}

// The modifiers a person holds, in the order menus show them; the arrow keys' own flags
// (numeric pad, function) are not held.
std::string modifiers(unsigned long long flags) {
  static constexpr std::pair<unsigned long long, const char*> kHeld[] = {
      {0x040000, "Control-"}, {0x080000, "Option-"}, {0x020000, "Shift-"}, {0x100000, "Command-"}};
  std::string out;
  for (const auto& [bit, name] : kHeld)
    if (flags & bit) out += name;
  return out;
}

}  // namespace

AnswerText answerOf(std::string_view op, int32_t code) {
  if (op == "runningApplications") return {std::to_string(code) + " running", false};
  if (op == "outcome")
    return code == 0 ? AnswerText{"done", false}
                     : AnswerText{"status " + std::to_string(code), true};
  if (code == 0) return {"ok", false};
  if (isAccessibilityRequest(op))
    return {withCode(axErrorName(code), code),
            code != platform::kAXErrorAttributeUnsupported && code != platform::kAXErrorNoValue};
  if (op == "checkSignature") return {withCode(signatureName(code), code), true};
  // An application or host looked up and not there is an answer, not a failure.
  if (op == "application" || op == "currentApplication") return {"none", false};
  return {withCode("refused", code), true};
}

std::string keyText(std::string_view detail) {
  unsigned code = 0;
  char direction[8] = {};
  unsigned long long flags = 0;
  const std::string d(detail);
  if (std::sscanf(d.c_str(), "%u %7s flags=0x%llx", &code, direction, &flags) != 3) return d;
  std::string out;
  if (size_t text = d.find(" text="); text != std::string::npos) {
    size_t end = d.find(" to=", text);
    out = "type " + shownText(d.substr(text + 6, end == std::string::npos ? end : end - text - 6));
  } else {
    const char* name = keyName(code);
    out = modifiers(flags) + (name ? name : "key " + std::to_string(code));
  }
  out += std::string(" ") + direction;
  if (size_t to = d.find(" to="); to != std::string::npos) out += ", to " + d.substr(to + 4);
  return out;
}

std::string mouseText(std::string_view detail) {
  int type = 0;
  double x = 0, y = 0;
  const std::string d(detail);
  if (std::sscanf(d.c_str(), "%d %lf,%lf", &type, &x, &y) != 3) return d;
  const char* what = type == static_cast<int>(platform::MouseType::LeftDown) ? "left down"
                     : type == static_cast<int>(platform::MouseType::LeftUp) ? "left up"
                     : type == static_cast<int>(platform::MouseType::Moved)  ? "move"
                                                                             : "mouse event";
  return std::string(what) + " at " + d.substr(d.find(' ') + 1);
}

std::string pasteboardTypeName(std::string_view type) {
  if (type == platform::kPlainTextType) return "text";
  if (type == platform::kTransientType) return "transient";
  return std::string(type);
}

std::string shownText(std::string_view data) {
  std::string out = "\"";
  for (size_t i = 0; i < data.size();) {
    const auto c = static_cast<unsigned char>(data[i]);
    // The length of a well-formed UTF-8 sequence starting here, 0 when there is none.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    for (size_t k = 1; n && k < n; ++k)
      if (i + k >= data.size() || (static_cast<unsigned char>(data[i + k]) >> 6) != 0x2) n = 0;
    if (n > 1 || (n == 1 && c >= 0x20 && c < 0x7f && c != '"' && c != '\\')) {
      out.append(data.substr(i, n));
      i += n;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
    ++i;
  }
  return out + "\"";
}

bool isSetupWrite(std::string_view op, std::string_view name, uint64_t node) {
  return op == "setAttribute" && node == 0 &&
         (name == "AXManualAccessibility" || name == "AXEnhancedUserInterface");
}

}  // namespace simdesk
