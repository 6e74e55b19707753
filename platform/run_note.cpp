#include "platform/run_note.h"

#include "platform/text.h"

namespace platform {

std::string noteText(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return shortened(std::move(text), 4000);
}

int Kept::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  text_ += static_cast<char>(c);
  return to_ ? to_->sputc(static_cast<char>(c)) : traits_type::eof();
}

std::streamsize Kept::xsputn(const char* s, std::streamsize n) {
  text_.append(s, static_cast<size_t>(n));
  return to_ ? to_->sputn(s, n) : 0;
}

int Kept::sync() {
  return to_ ? to_->pubsync() : -1;
}

std::string argumentsText(const std::string& tool, const std::vector<std::string>& args) {
  std::string out = tool;
  for (const auto& a : args)
    out +=
        " " + (a.empty() || a.find_first_of(" \t\n\"") != std::string::npos ? "\"" + a + "\"" : a);
  return out;
}

}  // namespace platform
