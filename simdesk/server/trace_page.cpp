// The trace page. Entries are grouped into runs: a run opens at a tool's "run" note and takes
// that tool's entries, and the user's and desktop's entries meanwhile, until its "outcome".
// Entries outside any run (a tool that noted none, the user and desktop between runs) form
// sections of their own. Within a section every act is shown with its picture, every stretch of
// other entries between two acts is folded into one line that counts them by operation, and the
// waits a run named are shown where they began and where they were given up.
#include "simdesk/server/trace_page.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "platform/text.h"
#include "simdesk/entry_text.h"
#include "simdesk/markup.h"

namespace simdesk::server {
namespace {

using nlohmann::json;

const char* const kStyle =
    "body{font:14px/1.45 -apple-system,'Helvetica Neue','WenQuanYi Zen Hei','Noto Sans CJK SC',"
    "sans-serif;margin:0;background:#f4f5f8;color:#1d2330}"
    "header{padding:16px 24px;background:#1d2330;color:#fff}header h1{margin:0 0 "
    "4px;font-size:20px}"
    "header a{color:#9fd3ff;margin-right:14px}header a.tl-failed{color:#feb2b2}"
    "section{margin:18px 24px;padding:8px 16px;background:#fff;border-radius:8px;"
    "box-shadow:0 1px 3px #0002}section.tl-between{background:#fafbfc}"
    "section h2{margin:8px 0;font-size:17px}section ol{list-style:none;padding:0;margin:0}"
    "section li{border-left:3px solid #cbd5e0;margin:0 0 10px 6px;padding:2px 0 2px 12px}"
    "li.tl-act{border-color:#3182ce}li.tl-outcome{border-color:#38a169}"
    "li.tl-wait{border-color:#d69e2e}"
    "li.tl-failure{border-color:#e53e3e;background:#fff5f5}"
    ".tl-time{color:#718096;font-variant-numeric:tabular-nums;margin-right:8px}"
    ".tl-failed{color:#c53030;font-weight:bold}"
    "summary{cursor:pointer;color:#4a5568}"
    "table{border-collapse:collapse;font-size:12px;margin:4px 0}"
    "td{padding:1px 8px 1px 0;vertical-align:top;white-space:nowrap}"
    "figure{margin:6px 0}figure svg{width:min(100%,1000px);height:auto;border:1px solid #cbd5e0}"
    ".tl-message,.tl-request{white-space:pre-wrap}"
    ".tl-request{font:12px monospace;background:#edf2f7;padding:6px;border-radius:4px;"
    "max-height:12em;overflow:auto}"
    "code{font-size:12px;background:#edf2f7;padding:0 3px;border-radius:3px}";

std::string timeText(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", t);
  return buf;
}

std::string text(const json& entry, const char* field) {
  auto it = entry.find(field);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int code(const json& entry) {
  auto it = entry.find("code");
  return it != entry.end() && it->is_number_integer() ? it->get<int>() : 0;
}

AnswerText answer(const json& e) {
  return answerOf(text(e, "op"), code(e));
}

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool is(const json& e, const char* op) {
  return text(e, "op") == op;
}

bool isTool(const std::string& who) {
  return who != "user" && who != "desktop";
}

// A pasteboard write's items: each type by name and its text.
std::string itemsText(const json& entry) {
  std::string out;
  auto items = entry.find("items");
  if (items == entry.end() || !items->is_array()) return out;
  for (const auto& item : *items)
    for (const auto& pair : item)
      if (pair.is_array() && pair.size() == 2)
        out += " [" + pasteboardTypeName(pair[0].is_string() ? pair[0].get<std::string>() : "") +
               "] " + (pair[1].is_string() ? shownText(pair[1].get<std::string>()) : "(binary)");
  return out;
}

// An entry's detail as a person reads it: keys and mouse events by name, the rest as logged.
std::string detailOf(const json& e) {
  if (is(e, "postKey")) return keyText(text(e, "name"));
  if (is(e, "postMouse")) return mouseText(text(e, "name"));
  return text(e, "name");
}

std::string answerSpan(const json& e) {
  AnswerText a = answer(e);
  return std::string(a.failed ? "<span class=\"tl-failed\">" : "<span>") + markupEscaped(a.text) +
         "</span>";
}

// What an act did, in a line: the operation, its target and what it carried, and the answer.
std::string actLine(const json& e) {
  const std::string op = text(e, "op");
  const std::string on = "<code>" + markupEscaped(text(e, "path")) + "</code>";
  std::string what;
  if (op == "performAction") {
    what = "<b>" + markupEscaped(text(e, "name")) + "</b> on " + on;
  } else if (op == "setAttribute") {
    auto v = e.find("value");
    std::string value = v == e.end()     ? ""
                        : v->is_string() ? shownText(v->get<std::string>())
                                         : v->dump();
    what = "<b>write " + markupEscaped(text(e, "name")) + "</b> = <code>" + markupEscaped(value) +
           "</code> on " + on;
  } else if (op == "postKey") {
    what = "<b>key</b> " + markupEscaped(detailOf(e));
  } else if (op == "postMouse") {
    what = "<b>mouse</b> " + markupEscaped(detailOf(e)) +
           (text(e, "path").empty() ? " (nothing there)" : " on " + on);
  } else if (op == "writePasteboard") {
    what = "<b>pasteboard write</b>" + markupEscaped(itemsText(e));
  } else {
    what = "<b>" + markupEscaped(op) + "</b> " + markupEscaped(text(e, "name"));
  }
  return what + " &rarr; " + answerSpan(e);
}

// A section of the page: one run, or entries between runs.
struct Section {
  std::string tool;             // the run's tool; empty between runs
  const json* start = nullptr;  // the run's "run" note
  const json* end = nullptr;    // its outcome
  std::vector<const json*> entries;
  std::set<std::string> who;  // between runs: whose entries these are
};

bool failedRun(const Section& s) {
  return s.end && code(*s.end) != 0;
}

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
      if (answer(*e).failed) ++failed;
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
    // A long wait polls thousands of times: its first and last rows tell what it read.
    constexpr size_t kShownAtEachEnd = 100;
    for (size_t i = 0; i < run.size(); ++i) {
      if (run.size() > 2 * kShownAtEachEnd && i == kShownAtEachEnd) {
        out += "<tr><td></td><td colspan=\"5\">&hellip; " +
               std::to_string(run.size() - 2 * kShownAtEachEnd) + " more, in trace.jsonl</td></tr>";
        i = run.size() - kShownAtEachEnd;
      }
      const json* e = run[i];
      AnswerText a = answer(*e);
      out += "<tr><td class=\"tl-time\">" + timeText((*e)["time"]) + "</td><td>" +
             markupEscaped(text(*e, "tool")) + "</td><td>" + markupEscaped(text(*e, "op")) +
             "</td><td>" + markupEscaped(text(*e, "path")) + "</td><td>" +
             markupEscaped(detailOf(*e)) + "</td><td" + (a.failed ? " class=\"tl-failed\"" : "") +
             ">" + markupEscaped(a.text) + "</td></tr>";
    }
    out += "</table></details></li>\n";
  }

  std::string section(const Section& s, size_t number) {
    int acts = 0;
    for (const json* e : s.entries)
      if (e->contains("picture") && !is(*e, "outcome")) ++acts;
    const std::string id = "run-" + std::to_string(number);
    std::string out;
    if (s.start) {
      out = "<section class=\"tl-run\" id=\"" + id + "\" data-tool=\"" + markupEscaped(s.tool) +
            "\" data-status=\"" + (s.end ? std::to_string(code(*s.end)) : "open") + "\"><h2>" +
            markupEscaped(s.tool) + " <span class=\"tl-time\">" + timeText((*s.start)["time"]) +
            (s.end ? "&ndash;" + timeText((*s.end)["time"]) : std::string()) +
            " s</span></h2><pre class=\"tl-request\">" + markupEscaped(text(*s.start, "name")) +
            "</pre><p>" + counted(s.entries.size(), "entry", "entries") + ", " +
            counted(static_cast<size_t>(acts), "act", "acts") +
            (s.end ? std::string() : ", <span class=\"tl-failed\">no outcome recorded</span>") +
            "</p><ol>\n";
    } else {
      std::string who;
      for (const auto& w : s.who) who += (who.empty() ? "" : ", ") + w;
      out = "<section class=\"tl-between\" id=\"" + id + "\" data-who=\"" + markupEscaped(who) +
            "\"><h2>" + markupEscaped(who) + "</h2><p>" +
            counted(s.entries.size(), "entry", "entries") + ", " +
            counted(static_cast<size_t>(acts), "act", "acts") + "</p><ol>\n";
    }
    std::vector<const json*> run;
    std::string waitingFor;  // the condition of the last wait the run began or gave up
    for (const json* e : s.entries) {
      const bool outcome = is(*e, "outcome"), waiting = is(*e, "waiting"),
                 gaveUp = is(*e, "gaveUp");
      if (!outcome && !waiting && !gaveUp && !e->contains("picture")) {
        run.push_back(e);
        continue;
      }
      folded(out, run);
      run.clear();
      const std::string time = "<span class=\"tl-time\">" + timeText((*e)["time"]) + " s</span>";
      if (waiting || gaveUp) {
        waitingFor = text(*e, "name");
        out += std::string("<li class=\"tl-wait") + (gaveUp ? " tl-failure" : "") + "\"><p>" +
               time +
               (gaveUp ? "<b class=\"tl-failed\">gave up waiting for</b> " : "waiting for ") +
               "<span class=\"tl-condition\">" + markupEscaped(waitingFor) + "</span></p></li>\n";
        continue;
      }
      if (outcome) {
        AnswerText a = answer(*e);
        out += std::string("<li class=\"tl-outcome") +
               (a.failed ? " tl-failure\" id=\"failure-" + std::to_string(++failures_) : "") +
               "\"><p>" + time + (a.failed ? "<b>run failed</b> (" : "<b>run ended</b> (") +
               markupEscaped(a.text) + "): <span class=\"tl-message\">" +
               markupEscaped(text(*e, "name")) + "</span></p>";
        if (a.failed && !waitingFor.empty())
          out += "<p>while waiting for <span class=\"tl-condition\">" + markupEscaped(waitingFor) +
                 "</span></p>";
        if (e->contains("picture"))
          out += "<figure class=\"tl-at-failure\">" + picture(text(*e, "picture")) + "</figure>";
        out += "</li>\n";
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
  int failures_ = 0;  // failed outcomes shown so far
};

// The entries cut into runs and what lies between them, in time order.
std::vector<Section> sectionsOf(const std::vector<json>& entries) {
  std::vector<Section> sections;
  std::map<std::string, std::vector<size_t>> open;  // per tool, its open runs, latest last
  std::vector<size_t> openOrder;                    // every open run, latest last
  auto between = [&]() -> Section& {
    if (sections.empty() || sections.back().start) sections.push_back({});
    return sections.back();
  };
  auto close = [&](size_t index) {
    auto& runs = open[sections[index].tool];
    runs.erase(std::find(runs.begin(), runs.end(), index));
    openOrder.erase(std::find(openOrder.begin(), openOrder.end(), index));
  };
  for (const json& e : entries) {
    const std::string who = e["tool"];
    if (isTool(who) && is(e, "run")) {
      Section s;
      s.tool = who;
      s.start = &e;
      sections.push_back(std::move(s));
      open[who].push_back(sections.size() - 1);
      openOrder.push_back(sections.size() - 1);
      continue;
    }
    std::optional<size_t> into;
    if (isTool(who)) {
      if (auto it = open.find(who); it != open.end() && !it->second.empty())
        into = it->second.back();
    } else if (!openOrder.empty()) {
      into = openOrder.back();
    }
    if (!into) {
      Section& s = between();
      s.entries.push_back(&e);
      s.who.insert(who);
      continue;
    }
    sections[*into].entries.push_back(&e);
    if (is(e, "outcome")) {
      sections[*into].end = &e;
      close(*into);
    }
  }
  return sections;
}

std::string runTitle(const Section& s) {
  std::string request = text(*s.start, "name");
  // A JSON request (agent-courier's) by its action and client.
  json asked = json::parse(request, nullptr, false);
  if (asked.is_object() && asked.contains("action") && asked["action"].is_string())
    return asked["action"].get<std::string>() +
           (asked.contains("provider") && asked["provider"].is_string()
                ? " (" + asked["provider"].get<std::string>() + ")"
                : std::string());
  // The request's first words: the arguments of a command, or a JSON request's action.
  return platform::shortened(std::move(request), 60);
}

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

  int acts = 0;
  for (const json& e : entries)
    if (e.contains("picture") && !is(e, "outcome")) ++acts;
  const std::vector<Section> sections = sectionsOf(entries);
  int runs = 0, failures = 0;
  for (const auto& s : sections) runs += s.start != nullptr;
  for (const json& e : entries) failures += is(e, "outcome") && answer(e).failed;

  const std::string name = std::filesystem::path(dir).filename().string();
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Trace " +
      markupEscaped(name) + "</title><style>" + kStyle +
      "</style></head><body>\n<header><h1>Trace " + markupEscaped(name) + "</h1><p>" +
      std::to_string(entries.size()) + " entries, " + std::to_string(acts) + " acts, " +
      std::to_string(runs) + (runs == 1 ? " run" : " runs");
  if (failures)
    html += ", <a class=\"tl-failed\" href=\"#failure-1\">" + std::to_string(failures) +
            " failed: to the first failure</a>";
  if (!entries.empty())
    html += ", " + timeText(entries.front()["time"]) + "&ndash;" +
            timeText(entries.back()["time"]) + " s";
  html += "</p><nav>";
  for (size_t i = 0; i < sections.size(); ++i)
    if (sections[i].start)
      html += std::string("<a") + (failedRun(sections[i]) ? " class=\"tl-failed\"" : "") +
              " href=\"#run-" + std::to_string(i + 1) + "\">" + markupEscaped(sections[i].tool) +
              ": " + markupEscaped(runTitle(sections[i])) + "</a>";
  html += "</nav></header>\n";
  Page page(dir);
  for (size_t i = 0; i < sections.size(); ++i) html += page.section(sections[i], i + 1);
  html += "</body></html>\n";

  std::ofstream out(htmlFile, std::ios::binary | std::ios::trunc);
  out << html;
  if (!out.flush()) return "cannot write " + htmlFile;
  return std::nullopt;
}

}  // namespace simdesk::server
