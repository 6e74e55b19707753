#include "platform/probe.h"

#include <cstdio>

namespace platform {
namespace {

// Where each match is, "; " between them.
std::string whereEach(const std::vector<Element>& matches) {
  std::string where;
  for (const auto& m : matches) where += (where.empty() ? "" : "; ") + whereOf(m);
  return where;
}

}  // namespace

void Probe::matched(const std::string& recogniser, const std::vector<Element>& matches) {
  if (matches.empty()) return notFound(recogniser);
  if (matches.size() == 1) {
    lines_.push_back("found      " + recogniser + ": " + whereOf(matches.front()));
    return;
  }
  lines_.push_back("ambiguous  " + recogniser + ": " + std::to_string(matches.size()) +
                   " matches: " + whereEach(matches));
  ++problems_;
}

void Probe::listed(const std::string& recogniser, const std::vector<Element>& matches) {
  if (matches.empty()) return notFound(recogniser);
  lines_.push_back("found      " + recogniser + ": " + std::to_string(matches.size()) + ": " +
                   whereEach(matches));
}

void Probe::notFound(const std::string& recogniser, const std::string& why) {
  lines_.push_back("not found  " + recogniser + (why.empty() ? "" : " (" + why + ")"));
  ++problems_;
}

std::string Probe::text() const {
  std::string out;
  for (const auto& line : lines_) out += (out.empty() ? "" : "\n") + line;
  return out;
}

std::string whereOf(const Element& element) {
  auto read = copyAttributes(
      element, {"AXRole", "AXTitle", "AXDescription", "AXValue", "AXPosition", "AXSize"});
  if (!read.ok() || read.value.size() != 6) return "(unreadable)";
  const auto& v = read.value;
  std::string out = v[0].as<std::string>() ? *v[0].as<std::string>() : "(no role)";
  for (size_t i = 1; i <= 3; ++i)
    if (const auto* label = v[i].as<std::string>(); label && !label->empty()) {
      out += " \"" + *label + "\"";
      break;
    }
  const auto* at = v[4].as<Point>();
  const auto* size = v[5].as<Size>();
  if (at && size) {
    char frame[96];
    std::snprintf(frame, sizeof frame, " at %g,%g %gx%g", at->x, at->y, size->width, size->height);
    out += frame;
  }
  return out;
}

}  // namespace platform
