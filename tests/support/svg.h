// A small reader of the pictures the desktop draws: each element tag with its attributes and,
// for <text>, its content, in document order (later tags are drawn above earlier ones).
#pragma once

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace testsupport {

struct SvgTag {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::string text;  // the content of a <text>, entities as written
  size_t index = 0;  // position in the document

  std::string attr(const std::string& n) const {
    auto it = attrs.find(n);
    return it == attrs.end() ? std::string() : it->second;
  }
  double number(const std::string& n) const { return std::stod(attr(n)); }
};

inline std::vector<SvgTag> readSvg(const std::string& svg) {
  static const std::regex tag(R"(<([a-z]+)((?:\s+[a-z-]+="[^"]*")*)\s*(/?)>)");
  static const std::regex attr(R"re(([a-z-]+)="([^"]*)")re");
  std::vector<SvgTag> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator();
       ++it) {
    SvgTag t;
    t.name = (*it)[1];
    t.index = out.size();
    std::string attrs = (*it)[2];
    for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attr);
         a != std::sregex_iterator(); ++a)
      t.attrs[(*a)[1]] = (*a)[2];
    if (t.name == "text" && (*it)[3] != "/") {
      size_t start = static_cast<size_t>(it->position() + it->length());
      t.text = svg.substr(start, svg.find("</text>", start) - start);
    }
    out.push_back(std::move(t));
  }
  return out;
}

// The tags named `name` with attribute `attr` equal to `value`.
inline std::vector<SvgTag> svgTags(const std::vector<SvgTag>& tags, const std::string& name,
                                   const std::string& attr = {}, const std::string& value = {}) {
  std::vector<SvgTag> out;
  for (const auto& t : tags)
    if (t.name == name && (attr.empty() || t.attr(attr) == value)) out.push_back(t);
  return out;
}

}  // namespace testsupport
