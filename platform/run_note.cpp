#include "platform/run_note.h"

namespace platform {

std::string noteText(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  constexpr size_t kLongest = 4000;
  if (text.size() <= kLongest) return text;
  size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "…";
}

std::string argumentsText(const std::string& tool, const std::vector<std::string>& args) {
  std::string out = tool;
  for (const auto& a : args)
    out +=
        " " + (a.empty() || a.find_first_of(" \t\n\"") != std::string::npos ? "\"" + a + "\"" : a);
  return out;
}

}  // namespace platform
