// Text set into XML or HTML markup, as element text or inside a quoted attribute.
#pragma once

#include <string>

namespace simdesk {

inline std::string markupEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace simdesk
