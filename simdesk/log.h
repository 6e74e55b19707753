// The desktop's record of every request and event: who asked what, when, and the answer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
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
  // "user.restart", "user.start").
  std::string op;
  platform::Pid pid = 0;
  uint64_t node = 0;      // 0: the application element (or no element)
  std::string key;        // the node's scene key, or the app key for an application element
  std::string path;       // readable path: app key / role[key] / ...
  std::string name;       // attribute, attribute list ("AXRole,AXChildren"), action or detail
  int32_t code = 0;       // answer code
  platform::Value value;  // setAttribute: the value written (elements without their owner)
  // Pasteboard writes ("writePasteboard", "user.copy"): the items written, byte for byte.
  std::vector<platform::PasteboardItem> items;
};

// One entry as a JSON object, as in Log::json.
std::string jsonOf(const LogEntry& e);

class Log {
 public:
  void add(LogEntry e);
  LogEntry& last() { return entries_.back(); }
  const std::vector<LogEntry>& entries() const { return entries_; }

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
  std::vector<LogEntry> entries_;
};

}  // namespace simdesk
