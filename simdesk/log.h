// The desktop's record of every request and event: who asked what, when, and the answer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace simdesk {

struct LogEntry {
  double time = 0;
  std::string tool;  // the asking tool; "user" for faults and user actions, "desktop" for effects
  // Operation: the platform call's name ("copyAttribute", "copyAttributes", "setAttribute",
  // "performAction", "actionNames", "elementAtPosition", "setMessagingTimeout",
  // "isProcessTrusted", "runningApplications", "frontmostApplication", "application",
  // "activate", "unhide", "yieldActivation", "activateFrom", "openWithArguments", "postKey",
  // "postMouse", "pointerLocation", "pasteboardChangeCount", "pasteboardItems",
  // "clearPasteboard", "writePasteboard", "checkSignature", "currentApplication", "wait",
  // "runAfter"), or a user
  // action ("user.activate", "user.copy", "user.type", "user.pointer", "user.quit",
  // "user.restart", "user.start"), or a run's note ("run", "waiting", "gaveUp", "outcome").
  std::string op;
  platform::Pid pid = 0;
  uint64_t node = 0;      // 0: the application element (or no element); a click's element under
                          // the point
  std::string key;        // the node's scene key, or the app key for an application element
  std::string path;       // readable path: app key / role[key] / ...
  std::string name;       // attribute, attribute list ("AXRole,AXChildren"), action or detail
  int32_t code = 0;       // answer code
  platform::Value value;  // setAttribute: the value written (elements without their owner)
  // Pasteboard writes ("writePasteboard", "user.copy"): the items written, byte for byte.
  std::vector<platform::PasteboardItem> items;
};

// The op a run's note is logged as: "run" (its request or arguments in `name`), "waiting" and
// "gaveUp" (the condition in `name`), "outcome" (the status in `code`, what it answered in
// `name`).
std::string noteOp(platform::Note kind);
bool isNote(const LogEntry& e);

// Entries are kept compactly: each text once (tools, operations, keys, paths and names repeat
// across thousands of requests), the rare written values and pasteboard items aside.
class Log {
 public:
  void add(LogEntry e);
  // The same from an entry's parts, without making the entry: what every request logs.
  void add(double time, std::string_view tool, std::string_view op, platform::Pid pid,
           uint64_t node, std::string_view key, std::string_view path, std::string_view name,
           int32_t code, platform::Value value, std::vector<platform::PasteboardItem> items);
  size_t size() const { return rows_.size(); }
  LogEntry entry(size_t index) const;
  // Every entry, in order (made on first asking, then kept).
  const std::vector<LogEntry>& entries() const;

  // Entries with this op (and this node key / name when given). Two short forms: "press" counts
  // AXPress actions, "read" attribute reads (single or multiple).
  int64_t count(std::string_view op, std::string_view key = {}, std::string_view name = {}) const;
  // Keys of the nodes AXPress was performed on and answered 0, in order.
  std::vector<std::string> pressed() const;
  // AXPress performed on the node with this key (answered or not).
  int64_t presses(std::string_view key) const { return count("performAction", key, "AXPress"); }
  // Any attribute read (single or multiple) of the node with this key.
  bool wasRead(std::string_view key) const;
  int64_t reads(std::string_view key = {}) const;  // attribute reads, multi reads count once
  int64_t requests() const;                        // every accessibility request of any tool
  // Counters per op.
  std::map<std::string, int64_t> counters() const;
  // The items of every pasteboard write of the tools that the pasteboard took, in order.
  std::vector<std::vector<platform::PasteboardItem>> pasteboardWrites() const;
  // Posted events, one readable line each ("key 9 flags=0x100000 pid=101", "mouse 1 10,20").
  std::vector<std::string> events() const;
  // The log as text, one entry a line (for failure messages).
  std::string text() const;
  // The log as a JSON array of entries {"time", "tool", "op", "pid", "node", "key", "path",
  // "name", "code", "items"}; items are lists of [type, data], data that is not UTF-8 as
  // {"base64": "..."}.
  std::string json() const;

 private:
  // Each distinct text once, by number; 0 is the empty text.
  class Texts {
   public:
    Texts();
    Texts(const Texts& other);
    Texts& operator=(const Texts& other);
    Texts(Texts&&) = default;
    Texts& operator=(Texts&&) = default;
    uint32_t number(std::string_view text);
    // The same, where `last` is the number this field had last time.
    uint32_t number(std::string_view text, uint32_t& last);
    // The number of a text already held, or none.
    std::optional<uint32_t> find(std::string_view text) const;
    const std::string& operator[](uint32_t n) const { return texts_[n]; }

   private:
    std::deque<std::string> texts_;  // a deque: the index's views stay valid as it grows
    std::unordered_map<std::string_view, uint32_t> index_;
  };
  static constexpr uint32_t kNoExtra = UINT32_MAX;
  struct Row {
    double time;
    uint64_t node;
    platform::Pid pid;
    int32_t code;
    uint32_t tool, op, key, path, name;
    uint32_t extra;  // into extras_, or kNoExtra
  };
  struct Extra {
    platform::Value value;
    std::vector<platform::PasteboardItem> items;
  };
  // Calls `f(row)` for each row with this op (and key and name, when given).
  template <class F>
  void each(std::string_view op, std::string_view key, std::string_view name, F f) const;

  Texts texts_;
  struct Last {
    uint32_t tool = 0, op = 0, key = 0, path = 0, name = 0;
  } last_;  // each field's number in the entry added last
  std::vector<Row> rows_;
  std::vector<Extra> extras_;
  mutable std::vector<LogEntry> entries_;  // the first entries_.size() rows, made whole
};

}  // namespace simdesk
