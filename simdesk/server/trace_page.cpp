// The trace page. Entries are grouped by who made them ("user" and "desktop" have timelines of
// their own); within a timeline every act is shown with its picture and every run of other
// entries between two acts is folded into one line that counts them by operation.
#include "simdesk/server/trace_page.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "simdesk/markup.h"
namespace simdesk::server {
namespace {

using nlohmann::json;

const char* const kStyle =
    "body{font:14px/1.45 -apple-system,'Helvetica Neue','WenQuanYi Zen Hei','Noto Sans CJK SC',"
    "sans-serif;margin:0;background:#f4f5f8;color:#1d2330}"
    "header{padding:16px 24px;background:#1d2330;color:#fff}header h1{margin:0 0 "
    "4px;font-size:20px}"
    "header a{color:#9fd3ff;margin-right:14px}"
    ".tl-timeline{margin:18px 24px;padding:8px 16px;background:#fff;border-radius:8px;"
    "box-shadow:0 1px 3px #0002}"
    ".tl-timeline h2{margin:8px 0;font-size:17px}.tl-timeline "
    "ol{list-style:none;padding:0;margin:0}"
    ".tl-timeline li{border-left:3px solid #cbd5e0;margin:0 0 10px 6px;padding:2px 0 2px 12px}"
    "li.tl-act{border-color:#3182ce}li.tl-outcome{border-color:#38a169}"
    "li.tl-failure{border-color:#e53e3e;background:#fff5f5}"
    ".tl-time{color:#718096;font-variant-numeric:tabular-nums;margin-right:8px}"
    ".tl-failed{color:#c53030;font-weight:bold}"
    "summary{cursor:pointer;color:#4a5568}"
    "table{border-collapse:collapse;font-size:12px;margin:4px 0}"
    "td{padding:1px 8px 1px 0;vertical-align:top;white-space:nowrap}"
    "figure{margin:6px 0}figure svg{width:min(100%,1000px);height:auto;border:1px solid #cbd5e0}"
    ".tl-message{white-space:pre-wrap}"
    "code{font-size:12px;background:#edf2f7;padding:0 3px;border-radius:3px}";

std::string timeText(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", t);
  return buf;
}

// An HTML id of a tool's name: letters, digits and dashes.
std::string idOf(const std::string& tool) {
  std::string out = "tl-";
  for (unsigned char c : tool) out += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '-';
  return out;
}

std::string text(const json& entry, const char* field) {
  auto it = entry.find(field);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int code(const json& entry) {
  auto it = entry.find("code");
  return it != entry.end() && it->is_number_integer() ? it->get<int>() : 0;
}

bool isOutcome(const json& entry) {
  return text(entry, "op") == "outcome";
}

// A pasteboard write's items as the texts they carry.
std::string itemsText(const json& entry) {
  std::string out;
  auto items = entry.find("items");
  if (items == entry.end() || !items->is_array()) return out;
  for (const auto& item : *items)
    for (const auto& pair : item)
      if (pair.is_array() && pair.size() == 2)
        for (size_t i = 0; i < 2; ++i) {
          std::string part = pair[i].is_string() ? pair[i].get<std::string>() : pair[i].dump();
          out += i == 0 ? " [" + part + "] " : part;
        }
  return out;
}

// What an act did, in a line: the operation, its target and what it carried, and the answer.
std::string actLine(const json& e) {
  const std::string op = text(e, "op");
  std::string what;
  if (op == "performAction") {
    what = "<b>" + markupEscaped(text(e, "name")) + "</b> on <code>" +
           markupEscaped(text(e, "path")) + "</code>";
  } else if (op == "setAttribute") {
    auto v = e.find("value");
    std::string value = v == e.end() ? "" : v->is_string() ? v->get<std::string>() : v->dump();
    what = "<b>write " + markupEscaped(text(e, "name")) + "</b> = <code>" + markupEscaped(value) +
           "</code> on <code>" + markupEscaped(text(e, "path")) + "</code>";
  } else if (op == "postKey") {
    what = "<b>key</b> " + markupEscaped(text(e, "name"));
  } else if (op == "postMouse") {
    what = "<b>mouse</b> " + markupEscaped(text(e, "name"));
  } else if (op == "writePasteboard") {
    what = "<b>pasteboard write</b>" + markupEscaped(itemsText(e));
  } else {
    what = "<b>" + markupEscaped(op) + "</b> " + markupEscaped(text(e, "name"));
  }
  int c = code(e);
  return what + " &rarr; " + (c ? "<span class=\"tl-failed\">" : "<span>") + std::to_string(c) +
         "</span>";
}

struct Timeline {
  std::string tool;
  std::vector<const json*> entries;
};

class Page {
 public:
  explicit Page(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::string picture(const std::string& name) {
    auto it = pictures_.find(name);
    if (it != pictures_.end()) return it->second;
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string svg =
        in ? s.str() : "<p class=\"tl-failed\">picture " + markupEscaped(name) + " missing</p>";
    return pictures_[name] = svg;
  }

  // Entries that are not acts, folded into one line with their counts.
  void folded(std::string& out, const std::vector<const json*>& run) {
    if (run.empty()) return;
    std::map<std::string, int> byOp;
    int failed = 0;
    for (const json* e : run) {
      ++byOp[text(*e, "op")];
      if (code(*e) != 0) ++failed;
    }
    out += "<li class=\"tl-reads\" data-count=\"" + std::to_string(run.size()) +
           "\"><details><summary><span class=\"tl-time\">" + timeText((*run.front())["time"]) +
           "&ndash;" + timeText((*run.back())["time"]) + " s</span>" + std::to_string(run.size()) +
           (run.size() == 1 ? " request" : " requests");
    for (const auto& [op, n] : byOp)
      out += " &middot; " + markupEscaped(op) + " " + std::to_string(n);
    if (failed)
      out += " &middot; <span class=\"tl-failed\">" + std::to_string(failed) + " failed</span>";
    out += "</summary><table>";
    for (const json* e : run) {
      int c = code(*e);
      out += "<tr><td class=\"tl-time\">" + timeText((*e)["time"]) + "</td><td>" +
             markupEscaped(text(*e, "op")) + "</td><td>" + markupEscaped(text(*e, "path")) +
             "</td><td>" + markupEscaped(text(*e, "name")) + "</td><td" +
             (c ? " class=\"tl-failed\"" : "") + ">" + std::to_string(c) + "</td></tr>";
    }
    out += "</table></details></li>\n";
  }

  std::string timeline(const Timeline& t) {
    int acts = 0, failures = 0;
    for (const json* e : t.entries) {
      if (e->contains("picture")) ++acts;
      if (isOutcome(*e) && code(*e) != 0) ++failures;
    }
    std::string out =
        "<section class=\"tl-timeline\" id=\"" + idOf(t.tool) + "\" data-tool=\"" +
        markupEscaped(t.tool) + "\"><h2>" + markupEscaped(t.tool) + "</h2><p>" +
        std::to_string(t.entries.size()) + " entries, " + std::to_string(acts) + " acts" +
        (failures
             ? ", <span class=\"tl-failed\">" + std::to_string(failures) + " failed runs</span>"
             : std::string()) +
        "</p><ol>\n";
    std::vector<const json*> run;
    for (const json* e : t.entries) {
      if (!e->contains("picture") && !isOutcome(*e)) {
        run.push_back(e);
        continue;
      }
      folded(out, run);
      run.clear();
      const std::string time = "<span class=\"tl-time\">" + timeText((*e)["time"]) + " s</span>";
      if (isOutcome(*e)) {
        bool failed = code(*e) != 0;
        out += std::string("<li class=\"tl-outcome") + (failed ? " tl-failure" : "") + "\"><p>" +
               time + (failed ? "<b>run failed</b> (exit " : "<b>run ended</b> (exit ") +
               std::to_string(code(*e)) + "): <span class=\"tl-message\">" +
               markupEscaped(text(*e, "name")) + "</span></p></li>\n";
        continue;
      }
      std::string seq = std::to_string((*e)["seq"].get<int64_t>());
      out += "<li class=\"tl-act\" id=\"act-" + seq + "\" data-seq=\"" + seq + "\" data-op=\"" +
             markupEscaped(text(*e, "op")) + "\"><p>" + time + actLine(*e) + "</p><figure>" +
             picture(text(*e, "picture")) + "</figure></li>\n";
    }
    folded(out, run);
    return out + "</ol></section>\n";
  }

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::string> pictures_;
};

}  // namespace

std::optional<std::string> writeTracePage(const std::string& dir, const std::string& htmlFile) {
  const std::filesystem::path trace = std::filesystem::path(dir) / "trace.jsonl";
  std::ifstream in(trace, std::ios::binary);
  if (!in) return "no trace at " + trace.string();
  std::vector<json> entries;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty()) continue;
    json e = json::parse(line, nullptr, false);
    if (!e.is_object() || !e["time"].is_number() || !e["seq"].is_number_integer() ||
        !e["tool"].is_string() || (e.contains("picture") && !e["picture"].is_string()))
      return trace.string() + ": line " + std::to_string(n) + " is not a trace entry";
    entries.push_back(std::move(e));
  }

  std::vector<Timeline> timelines;
  std::map<std::string, size_t> byTool;
  int acts = 0;
  for (const json& e : entries) {
    const std::string tool = e["tool"];
    auto [it, added] = byTool.emplace(tool, timelines.size());
    if (added) timelines.push_back({tool, {}});
    timelines[it->second].entries.push_back(&e);
    if (e.contains("picture")) ++acts;
  }

  const std::string name = std::filesystem::path(dir).filename().string();
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Trace " +
      markupEscaped(name) + "</title><style>" + kStyle +
      "</style></head><body>\n<header><h1>Trace " + markupEscaped(name) + "</h1><p>" +
      std::to_string(entries.size()) + " entries, " + std::to_string(acts) + " acts";
  if (!entries.empty())
    html += ", " + timeText(entries.front()["time"]) + "&ndash;" +
            timeText(entries.back()["time"]) + " s";
  html += "</p><nav>";
  for (const auto& t : timelines)
    html += "<a href=\"#" + idOf(t.tool) + "\">" + markupEscaped(t.tool) + "</a>";
  html += "</nav></header>\n";
  Page page(dir);
  for (const auto& t : timelines) html += page.timeline(t);
  html += "</body></html>\n";

  std::ofstream out(htmlFile, std::ios::binary | std::ios::trunc);
  out << html;
  if (!out.flush()) return "cannot write " + htmlFile;
  return std::nullopt;
}

}  // namespace simdesk::server
