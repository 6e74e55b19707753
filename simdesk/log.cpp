#include "simdesk/log.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "simdesk/entry_text.h"
#include "simdesk/log_json.h"

namespace simdesk {
namespace {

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

Log::Texts::Texts() {
  number("");
}

Log::Texts::Texts(const Texts& other) : texts_(other.texts_) {
  for (uint32_t n = 0; n < texts_.size(); ++n) index_.emplace(texts_[n], n);
}

Log::Texts& Log::Texts::operator=(const Texts& other) {
  if (this != &other) *this = Texts(other);
  return *this;
}

uint32_t Log::Texts::number(std::string_view text) {
  if (auto it = index_.find(text); it != index_.end()) return it->second;
  const auto n = static_cast<uint32_t>(texts_.size());
  texts_.emplace_back(text);
  index_.emplace(texts_.back(), n);
  return n;
}

std::optional<uint32_t> Log::Texts::find(std::string_view text) const {
  auto it = index_.find(text);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

uint32_t Log::Texts::number(std::string_view text, uint32_t& last) {
  // Requests in a row mostly share their tool and often their element: a compare is cheaper
  // than a hash.
  if (texts_[last] != text) last = number(text);
  return last;
}

void Log::add(LogEntry e) {
  add(e.time, e.tool, e.op, e.pid, e.node, e.key, e.path, e.name, e.code, std::move(e.value),
      std::move(e.items));
}

void Log::add(double time, std::string_view tool, std::string_view op, platform::Pid pid,
              uint64_t node, std::string_view key, std::string_view path, std::string_view name,
              int32_t code, platform::Value value, std::vector<platform::PasteboardItem> items) {
  Row row{time,
          node,
          pid,
          code,
          texts_.number(tool, last_.tool),
          texts_.number(op, last_.op),
          texts_.number(key, last_.key),
          texts_.number(path, last_.path),
          texts_.number(name, last_.name),
          kNoExtra};
  if (!value.empty() || !items.empty()) {
    row.extra = static_cast<uint32_t>(extras_.size());
    extras_.push_back(Extra{std::move(value), std::move(items)});
  }
  rows_.push_back(row);
}

LogEntry Log::entry(size_t index) const {
  const Row& row = rows_.at(index);
  LogEntry e;
  e.time = row.time;
  e.tool = texts_[row.tool];
  e.op = texts_[row.op];
  e.pid = row.pid;
  e.node = row.node;
  e.key = texts_[row.key];
  e.path = texts_[row.path];
  e.name = texts_[row.name];
  e.code = row.code;
  if (row.extra != kNoExtra) {
    e.value = extras_[row.extra].value;
    e.items = extras_[row.extra].items;
  }
  return e;
}

const std::vector<LogEntry>& Log::entries() const {
  entries_.reserve(rows_.size());
  while (entries_.size() < rows_.size()) entries_.push_back(entry(entries_.size()));
  return entries_;
}

template <class F>
void Log::each(std::string_view op, std::string_view key, std::string_view name, F f) const {
  auto opNumber = texts_.find(op);
  auto keyNumber = key.empty() ? std::nullopt : texts_.find(key);
  auto nameNumber = name.empty() ? std::nullopt : texts_.find(name);
  if (!opNumber || (!key.empty() && !keyNumber) || (!name.empty() && !nameNumber)) return;
  for (const Row& row : rows_)
    if (row.op == *opNumber && (!keyNumber || row.key == *keyNumber) &&
        (!nameNumber || row.name == *nameNumber))
      f(row);
}

int64_t Log::count(std::string_view op, std::string_view key, std::string_view name) const {
  if (op == "press") return count("performAction", key, "AXPress");
  if (op == "read") return reads(key);
  int64_t n = 0;
  each(op, key, name, [&](const Row&) { ++n; });
  return n;
}

std::vector<std::string> Log::pressed() const {
  std::vector<std::string> out;
  each("performAction", {}, "AXPress", [&](const Row& row) {
    if (row.code == 0) out.push_back(texts_[row.key]);
  });
  return out;
}

bool Log::wasRead(std::string_view key) const {
  return reads(key) > 0;
}

int64_t Log::reads(std::string_view key) const {
  return count("copyAttribute", key) + count("copyAttributes", key);
}

int64_t Log::requests() const {
  std::vector<uint32_t> ops;
  for (std::string_view op : kAccessibilityRequests)
    if (auto number = texts_.find(op)) ops.push_back(*number);
  int64_t n = 0;
  for (const Row& row : rows_) n += std::find(ops.begin(), ops.end(), row.op) != ops.end();
  return n;
}

std::map<std::string, int64_t> Log::counters() const {
  std::map<uint32_t, int64_t> byNumber;
  for (const Row& row : rows_) ++byNumber[row.op];
  std::map<std::string, int64_t> out;
  for (const auto& [op, n] : byNumber) out[texts_[op]] = n;
  return out;
}

std::vector<std::vector<platform::PasteboardItem>> Log::pasteboardWrites() const {
  std::vector<std::vector<platform::PasteboardItem>> out;
  each("writePasteboard", {}, {}, [&](const Row& row) {
    if (row.code != 0) return;
    out.push_back(row.extra == kNoExtra ? std::vector<platform::PasteboardItem>{}
                                        : extras_[row.extra].items);
  });
  return out;
}

std::vector<std::string> Log::events() const {
  auto key = texts_.find("postKey"), mouse = texts_.find("postMouse");
  std::vector<std::string> out;
  for (const Row& row : rows_) {
    if (key && row.op == *key)
      out.push_back("key " + texts_[row.name]);
    else if (mouse && row.op == *mouse)
      out.push_back("mouse " + texts_[row.name]);
  }
  return out;
}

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

std::string Log::json() const {
  using nlohmann::json;
  json out = json::array();
  for (size_t at = 0; at < rows_.size(); ++at) out.push_back(entryJson(entry(at)));
  return out.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string Log::text() const {
  std::string out;
  for (size_t at = 0; at < rows_.size(); ++at) {
    const LogEntry e = entry(at);
    char head[64];
    std::snprintf(head, sizeof head, "%9.3f ", e.time);
    out += head + e.tool + " " + e.op;
    if (e.pid) out += " pid=" + std::to_string(e.pid);
    const std::string detail = e.op == "postKey"     ? keyText(e.name)
                               : e.op == "postMouse" ? mouseText(e.name)
                                                     : e.name;
    if (e.op == "postMouse") {
      out += " " + detail;
      if (!e.path.empty()) out += " on " + e.path;
    } else {
      if (!e.path.empty()) out += " " + e.path;
      if (!detail.empty()) out += " " + detail;
    }
    if (const auto* text = e.value.as<std::string>()) out += " = " + shownText(*text);
    for (const auto& item : e.items) {
      out += " [";
      for (size_t i = 0; i < item.entries.size(); ++i)
        out += (i ? " " : "") + pasteboardTypeName(item.entries[i].first) + "=" +
               shownText(item.entries[i].second);
      out += "]";
    }
    // A request that succeeded answers 0, as ever; other codes by name.
    const AnswerText answer = answerOf(e.op, e.code);
    out += " -> " + (answer.text == "ok" ? "0" : answer.text) + "\n";
  }
  return out;
}

std::string noteOp(platform::Note kind) {
  switch (kind) {
    case platform::Note::RunStarted:
      return "run";
    case platform::Note::Waiting:
      return "waiting";
    case platform::Note::GaveUp:
      return "gaveUp";
    case platform::Note::RunEnded:
      return "outcome";
  }
  return "note";
}

bool isNote(const LogEntry& e) {
  return e.op == "run" || e.op == "waiting" || e.op == "gaveUp" || e.op == "outcome";
}

}  // namespace simdesk
