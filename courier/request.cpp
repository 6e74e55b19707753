#include "courier/request.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <string>

#include "courier/step.h"
#include "platform/text.h"

namespace courier {

namespace {

using nlohmann::json;

// Every decoding failure names the program and the request, and points at the usage text: it
// is read by a developer of the host, not by its user.
[[noreturn]] void refuse(const std::string& why) {
  fail("agent-courier: " + why + " (agent-courier --help)");
}

bool onlyWhiteSpace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The decoder's own words, without its "[json.exception.parse_error.101] " tag.
std::string decoderWords(const json::exception& error) {
  std::string words = error.what();
  if (words.starts_with("[json.exception.")) {
    size_t end = words.find("] ");
    if (end != std::string::npos) words.erase(0, end + 2);
  }
  return words;
}

std::string required(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) refuse(std::string("the request has no member \"") + key + "\"");
  if (!it->is_string()) refuse(std::string("the request's member \"") + key + "\" is not a text");
  return it->get<std::string>();
}

std::optional<std::string> optional(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) refuse(std::string("the request's member \"") + key + "\" is not a text");
  return it->get<std::string>();
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(const std::string& t) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.' && (++i, !digits())) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

// The deepest nesting of arrays and objects, texts skipped.
int nestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inText = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// The decoder cannot hold a number beyond the range of a double and refuses the whole text for
// it. No member the request uses is a number and the others are ignored, so such a number is
// read as 0: a member the request uses is then still refused as not a text.
std::string withOverflowingNumbersAsZero(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inText = false;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (inText) {
      out += c;
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        inText = false;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t end = i + 1;
      while (end < text.size() && std::strchr("0123456789.eE+-", text[end]) && text[end] != '\0')
        ++end;
      std::string number(text.substr(i, end - i));
      bool overflows = isJsonNumber(number) && std::isinf(std::strtod(number.c_str(), nullptr));
      out += overflows ? std::string("0") : number;
      i = end;
    } else {
      if (c == '"') inText = true;
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string readRequestInput(std::istream& in) {
  std::string text;
  char chunk[1 << 16];
  while (text.size() <= kMostRequestBytes && (in.read(chunk, sizeof chunk) || in.gcount() > 0))
    text.append(chunk, static_cast<size_t>(in.gcount()));
  return text;
}

std::string readRequestText(std::istream& in) {
  std::string text = readRequestInput(in);
  if (text.size() > kMostRequestBytes)
    refuse("the request is longer than " + std::to_string(kMostRequestBytes >> 20) + " MiB");
  return text;
}

Request decodeRequest(std::string_view text) {
  // The decoder takes a NUL byte for the end of the input, which would let anything follow it.
  if (text.find('\0') != std::string_view::npos) refuse("the request holds a NUL byte");
  if (onlyWhiteSpace(text)) refuse("standard input holds no request: one JSON object is read");
  // The decoder's message would quote the bytes it stopped at, and the message must be UTF-8.
  if (auto at = platform::firstNonUtf8(text))
    refuse("the request is not UTF-8 text (byte " + std::to_string(*at) + ")");
  if (text.size() > kMostRequestBytes)
    refuse("the request is longer than " + std::to_string(kMostRequestBytes >> 20) + " MiB");
  if (nestingDepth(text) > kMostRequestDepth)
    refuse("the request nests arrays and objects deeper than " + std::to_string(kMostRequestDepth) +
           " levels");
  json object;
  try {
    object = json::parse(withOverflowingNumbersAsZero(text));
  } catch (const json::exception& error) {
    refuse("the request is not JSON: " + decoderWords(error));
  }
  if (!object.is_object()) refuse("the request is not a JSON object");
  Request r;
  r.provider = required(object, "provider");
  r.bundle = required(object, "bundle");
  r.root = required(object, "root");
  r.project = required(object, "project");
  r.projectId = required(object, "projectId");
  r.action = required(object, "action");
  r.title = optional(object, "title");
  r.external = optional(object, "external");
  r.message = optional(object, "message");
  r.marker = optional(object, "marker");
  return r;
}

}  // namespace courier
