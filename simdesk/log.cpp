#include "simdesk/log.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace simdesk {
namespace {

bool isRequest(const std::string& op) {
  return op == "copyAttribute" || op == "copyAttributes" || op == "setAttribute" ||
         op == "performAction" || op == "actionNames" || op == "elementAtPosition" ||
         op == "setMessagingTimeout";
}

// Data as a quoted text, bytes outside printable ASCII as \xNN.
std::string printable(const std::string& data) {
  std::string out = "\"";
  for (unsigned char c : data) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string base64(const std::string& data) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(data[i]) << 16;
    if (i + 1 < data.size()) n |= static_cast<uint8_t>(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= static_cast<uint8_t>(data[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < data.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? digits[n & 63] : '=';
  }
  return out;
}

bool validUtf8(const std::string& s) {
  try {
    (void)nlohmann::json(s).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// A written value for scripts: texts, booleans and numbers as they are; others as their kind.
nlohmann::json valueJson(const platform::Value& v) {
  if (const auto* s = v.as<std::string>()) return *s;
  if (const auto* b = v.as<bool>()) return *b;
  if (const auto* d = v.as<double>()) return *d;
  if (v.empty()) return nullptr;
  return {{"kind", v.as<platform::Element>()       ? "element"
                   : v.as<platform::Value::List>() ? "list"
                   : v.as<platform::Url>()         ? "url"
                                                   : "other"}};
}

}  // namespace

void Log::add(LogEntry e) {
  entries_.push_back(std::move(e));
}

int64_t Log::count(std::string_view op, std::string_view key, std::string_view name) const {
  if (op == "press") return count("performAction", key, "AXPress");
  if (op == "read") return reads(key);
  int64_t n = 0;
  for (const auto& e : entries_)
    if (e.op == op && (key.empty() || e.key == key) && (name.empty() || e.name == name)) ++n;
  return n;
}

std::vector<std::string> Log::pressed() const {
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.op == "performAction" && e.name == "AXPress" && e.code == 0) out.push_back(e.key);
  return out;
}

bool Log::wasRead(std::string_view key) const {
  return reads(key) > 0;
}

int64_t Log::reads(std::string_view key) const {
  return count("copyAttribute", key) + count("copyAttributes", key);
}

int64_t Log::requests() const {
  int64_t n = 0;
  for (const auto& e : entries_)
    if (isRequest(e.op)) ++n;
  return n;
}

std::map<std::string, int64_t> Log::counters() const {
  std::map<std::string, int64_t> out;
  for (const auto& e : entries_) ++out[e.op];
  return out;
}

std::vector<std::vector<platform::PasteboardItem>> Log::pasteboardWrites() const {
  std::vector<std::vector<platform::PasteboardItem>> out;
  for (const auto& e : entries_)
    if (e.op == "writePasteboard" && e.code == 0) out.push_back(e.items);
  return out;
}

std::vector<std::string> Log::events() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) {
    if (e.op == "postKey")
      out.push_back("key " + e.name);
    else if (e.op == "postMouse")
      out.push_back("mouse " + e.name);
  }
  return out;
}

namespace {

nlohmann::json entryJson(const LogEntry& e) {
  using nlohmann::json;
  json items = json::array();
  for (const auto& item : e.items) {
    json entries = json::array();
    for (const auto& [type, data] : item.entries)
      entries.push_back(json::array(
          {type, validUtf8(data) ? json(data) : json::object({{"base64", base64(data)}})}));
    items.push_back(entries);
  }
  return {{"time", e.time}, {"tool", e.tool},
          {"op", e.op},     {"pid", e.pid},
          {"node", e.node}, {"key", e.key},
          {"path", e.path}, {"name", e.name},
          {"code", e.code}, {"value", valueJson(e.value)},
          {"items", items}};
}

}  // namespace

// Names and keys come from scenes and tools: any text that is not UTF-8 is replaced.
std::string jsonOf(const LogEntry& e) {
  return entryJson(e).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Log::json() const {
  using nlohmann::json;
  json out = json::array();
  for (const auto& e : entries_) out.push_back(entryJson(e));
  return out.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string Log::text() const {
  std::string out;
  for (const auto& e : entries_) {
    char head[64];
    std::snprintf(head, sizeof head, "%9.3f ", e.time);
    out += head + e.tool + " " + e.op;
    if (e.pid) out += " pid=" + std::to_string(e.pid);
    if (!e.path.empty()) out += " " + e.path;
    if (!e.name.empty()) out += " " + e.name;
    if (const auto* text = e.value.as<std::string>()) out += " = " + printable(*text);
    for (const auto& item : e.items) {
      out += " [";
      for (size_t i = 0; i < item.entries.size(); ++i)
        out += (i ? " " : "") + item.entries[i].first + "=" + printable(item.entries[i].second);
      out += "]";
    }
    out += " -> " + std::to_string(e.code) + "\n";
  }
  return out;
}

}  // namespace simdesk
