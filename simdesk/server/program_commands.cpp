/*
 * Does the program's half of each command. An `ask` function turns the parsed words into a
 * request, or gives none and a complaint, and a `show` function reads the successful answer and
 * returns the exit status. A `show` function must read fields in the order the desktop wrote them.
 * Commands such as `trace` and `diff` run here without a request.
 */
#include "simdesk/server/program_commands.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "simdesk/server/commands.h"
#include "simdesk/server/scene_diff.h"
#include "simdesk/server/trace_page.h"
#include "simdesk/server/usage.h"

namespace simdesk::server {

using platform::sim::Op;

std::optional<double> number(const std::string& text) {
  // Without this an empty text would pass as 0, since `strtod` would stop at its end.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  // Refuses trailing characters ("1.5x"), and "inf", "nan" or an overflow such as "1e999".
  if (end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<double> latencySeconds(const std::string& text) {
  auto seconds = number(text);
  if (!seconds || *seconds < 0 || *seconds > 60) return std::nullopt;
  return seconds;
}

int badUse(std::ostream& err, const std::string& why) {
  err << "simdesk: " << why << "\n" << usageText();
  return 2;
}

int writeTrace(const Parsed& p, std::ostream&, std::ostream& err) {
  // The words include the command's name, so two means one operand.
  if (p.words.size() != 2 || !p.html) return badUse(err, "trace takes a folder and --html FILE");
  if (auto error = writeTracePage(p.words[1], *p.html)) {
    err << "simdesk: " << *error << "\n";
    return 1;
  }
  return 0;
}

int diffScenes(const std::vector<std::string>& args, const std::string&, std::ostream& out,
               std::ostream& err) {
  return runDiff(args, out, err);
}

Ask askWords(const Command&, const Parsed& p, std::string&) {
  Writer request(Op::Act);
  request.texts(p.words);
  return request;
}

Ask askScene(const Command& c, const Parsed& p, std::string& why) {
  // Scene files are the caller's: the server resolves no relative path of its own.
  if (p.words.size() != 2) return askWords(c, p, why);
  Writer request(Op::Act);
  // Made absolute here, against the folder the program runs in, which may not be the server's.
  request.texts({p.words[0], std::filesystem::absolute(p.words[1]).string()});
  return request;
}

Ask askText(const Command& c, const Parsed& p, std::string&) {
  Writer request(c.op);
  // A missing operand is sent as an empty text, so the request has the same shape either way;
  // `answerDump` takes it as the whole desktop.
  request.text(p.words.size() > 1 ? p.words[1] : "");
  return request;
}

Ask askBare(const Command& c, const Parsed&, std::string&) {
  return Writer(c.op);
}

Ask askPointer(const Command& c, const Parsed& p, std::string& why) {
  // The operand count was checked against the table, so both words exist.
  auto x = number(p.words[1]);
  auto y = number(p.words[2]);
  if (!x || !y) {
    why = "pointer needs two numbers";
    return std::nullopt;
  }
  Writer request(c.op);
  request.point({*x, *y});
  return request;
}

Ask askAdvance(const Command& c, const Parsed& p, std::string& why) {
  auto seconds = number(p.words[1]);
  // Only the lower bound is checked here; the desktop refuses more than a day and a real-time
  // clock.
  if (!seconds || *seconds < 0) {
    why = "advance needs a number of seconds";
    return std::nullopt;
  }
  Writer request(c.op);
  request.f64(*seconds);
  return request;
}

Ask askLog(const Command& c, const Parsed& p, std::string& why) {
  // The JSON form is the desktop's act.
  if (!p.json) return askBare(c, p, why);
  Writer request(Op::Act);
  request.texts({"log", "--json"});
  return request;
}

Ask askShot(const Command& c, const Parsed& p, std::string& why) {
  // `showPicture` uses the file name without checking it, so a missing one has to be caught before
  // the request is made.
  if (!p.svg) {
    why = "shot needs --svg FILE";
    return std::nullopt;
  }
  return askWords(c, p, why);
}

int showText(Reader& answer, const Parsed&, std::ostream& out, std::ostream&) {
  out << answer.text();
  return 0;
}

int showNothing(Reader&, const Parsed&, std::ostream&, std::ostream&) {
  return 0;
}

int showTime(Reader& answer, const Parsed&, std::ostream& out, std::ostream&) {
  out << answer.f64() << "\n";
  return 0;
}

// "change count 8", then one line per item: its (type, data) pairs.
int showPasteboard(Reader& answer, const Parsed&, std::ostream& out, std::ostream&) {
  // Read the count first: the reader moves forward through the answer, and the items follow it.
  out << "change count " << answer.i64() << "\n";
  int n = 0;
  for (const auto& item : answer.items()) {
    out << "item " << ++n << ":";
    for (const auto& [type, data] : item.entries) out << " " << type << "=\"" << data << "\"";
    out << "\n";
  }
  return 0;
}

int showPicture(Reader& answer, const Parsed& p, std::ostream&, std::ostream& err) {
  std::ofstream file(*p.svg, std::ios::binary);
  file << answer.text();
  // The flush forces buffered bytes out, so a file that couldn't be opened or a full disk shows up
  // here and gives status 1, not a silent success.
  if (!file.flush()) {
    err << "simdesk: cannot write " << *p.svg << "\n";
    return 1;
  }
  return 0;
}

}  // namespace simdesk::server
