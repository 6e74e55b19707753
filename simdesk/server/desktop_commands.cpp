/*
 * Carries out the operator's commands on the served desktop, by two paths. A request with an op of
 * its own reaches an answer function, which reads its operands, rejects a malformed request before
 * touching the desktop and writes the response. A command sent as words goes through `act`, which
 * finds its table row and checks the operand count, so that most handlers can index `words`
 * directly. Both paths find applications with `resolveApp`.
 */
#include "simdesk/server/desktop_commands.h"

#include <charconv>
#include <map>

#include "simdesk/open_panel.h"
#include "simdesk/picture.h"
#include "simdesk/server/commands.h"
#include "simdesk/server/dispatch.h"

namespace simdesk::server {

using platform::sim::Op;
using platform::sim::Status;

namespace {

ActResult failed(std::string why) {
  return {false, std::move(why)};
}

ActResult noApp(const std::string& name) {
  return failed("no running application \"" + name + "\"");
}

ActResult noNode(const std::string& key) {
  return failed("no node \"" + key + "\"");
}

ActResult misused(const Words& words) {
  return failed("bad use of \"" + words[0] + "\"");
}

Writer unknownApp(const std::string& name) {
  return errorResponse("no running application \"" + name + "\"");
}

Writer text(const std::string& answer) {
  return std::move(Writer(Status::Ok).text(answer));
}

// The request's one text operand, given to `then` once the request is well formed.
template <typename Then>
Writer withText(Op op, Reader& in, Then then) {
  // The read has to come before the check, which looks for a failed read and for bytes left over.
  // `then` runs after both, so a truncated request changes nothing.
  std::string operand = in.text();
  if (auto bad = rejectMalformed(op, in)) return *bad;
  return then(operand);
}

std::optional<bool> onOff(const std::string& word) {
  if (word == "on") return true;
  if (word == "off") return false;
  return std::nullopt;
}

template <typename Number>
std::optional<Number> whole(const std::string& word) {
  Number n{};
  // Parsing stops at the first character that doesn't fit: "12x" gives 12 with `end` at the x, and
  // is refused for it. An empty word or a number too large for the type sets `ec`.
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return n;
}

ActResult loadScene(Desktop& desk, const std::string& path, const std::string& bundles) {
  // The clock stays the one the desktop was served with: a real-time server's pump runs on.
  const ClockMode served = desk.clockMode();
  auto error = desk.loadFile(path, bundles);
  // Put back before the error is looked at, so the served mode also holds after a failed load.
  desk.setClockMode(served);
  if (error) return failed(*error);
  signalStart(desk);  // as when served: a scene may show its panel from the start
  return {};
}

// A node's change: its key shown, hidden, removed or focused.
ActResult onNode(bool done, const std::string& key) {
  return done ? ActResult{} : noNode(key);
}

}  // namespace

std::optional<platform::Pid> resolveApp(const Desktop& desk, const std::string& name) {
  // Scene keys go first: an application whose key is "42" is found ahead of process 42.
  if (auto pid = desk.pidOf(name)) return pid;
  // A number counts only while that process is running, so the id of an application that has quit
  // gives none.
  if (auto pid = whole<platform::Pid>(name); pid && desk.running(*pid)) return pid;
  return std::nullopt;
}

// Finds the handler by the first word and runs it. A handler that returns none is answered like a
// word the table doesn't have.
ActResult act(Desktop& desk, const ServedScene& scene, const Words& words) {
  if (words.empty()) return failed("no command");
  // The empty case has returned above; without that, the unsigned subtraction would wrap round.
  const size_t n = words.size() - 1;
  // An act command's operand count is the table's; the acts of requests check their own words.
  const Command* command = commandNamed(words[0]);
  // The count in `takes` binds here only for `Carrier::Act`. For a request it counts the operands
  // the program takes, and the words sent may differ: `log --json` arrives with "--json" as a
  // word.
  if (command && command->act && (command->by != Carrier::Act || command->takes.fits(n)))
    if (auto done = command->act(desk, scene, words)) return *done;
  return failed("unknown command \"" + words[0] + "\"" + (n ? " or bad operands" : ""));
}

// An empty operand means the whole desktop; `askText` sends one when the user names no
// application.
Writer answerDump(Desktop& desk, Reader& in) {
  return withText(Op::Dump, in, [&](const std::string& app) {
    if (app.empty()) return text(desk.dump());
    auto pid = resolveApp(desk, app);
    return pid ? text(desk.dump(*pid)) : unknownApp(app);
  });
}

Writer answerFront(Desktop& desk, Reader& in) {
  return withText(Op::Front, in, [&](const std::string& app) {
    auto pid = resolveApp(desk, app);
    if (!pid) return unknownApp(app);
    desk.userActivate(*pid);
    return Writer(Status::Ok);
  });
}

Writer answerQuit(Desktop& desk, Reader& in) {
  return withText(Op::Quit, in, [&](const std::string& app) {
    auto pid = resolveApp(desk, app);
    // A name that resolves but whose `quit` returns false gets the same answer as an unknown name.
    if (!pid || !desk.quit(*pid)) return unknownApp(app);
    return Writer(Status::Ok);
  });
}

Writer answerCopy(Desktop& desk, Reader& in) {
  return withText(Op::Copy, in, [&](const std::string& copied) {
    desk.userCopy(copied);
    return Writer(Status::Ok);
  });
}

Writer answerType(Desktop& desk, Reader& in) {
  return withText(Op::Type, in, [&](const std::string& typed) {
    desk.userType(typed);
    return Writer(Status::Ok);
  });
}

Writer answerPointer(Desktop& desk, Reader& in) {
  platform::Point at = in.point();
  if (auto bad = rejectMalformed(Op::Pointer, in)) return *bad;
  desk.userMovePointer(at);
  return Writer(Status::Ok);
}

Writer answerAdvance(Desktop& desk, Reader& in) {
  double by = in.f64();
  if (auto bad = rejectMalformed(Op::Advance, in)) return *bad;
  // Checked before the range, so a real-time desktop refuses even an advance that `refuseDelay`
  // would accept.
  if (desk.clockMode() == ClockMode::Real)
    return errorResponse("the clock runs in real time; it cannot be advanced");
  if (auto bad = refuseDelay("advance", by)) return *bad;
  desk.advance(by);
  // The answer is the time after the advance, which `showTime` prints.
  return std::move(Writer(Status::Ok).f64(desk.now()));
}

Writer answerLog(Desktop& desk, Reader& in) {
  if (auto bad = rejectMalformed(Op::Log, in)) return *bad;
  return text(desk.log().text());
}

Writer answerCounters(Desktop& desk, Reader& in) {
  if (auto bad = rejectMalformed(Op::Counters, in)) return *bad;
  // One "name count" line per counter; with no counters the answer is an empty text, still a
  // success.
  std::string lines;
  for (const auto& [name, count] : desk.log().counters())
    lines += name + " " + std::to_string(count) + "\n";
  return text(lines);
}

Writer answerPasteboard(Desktop& desk, Reader& in) {
  if (auto bad = rejectMalformed(Op::Pasteboard, in)) return *bad;
  Writer w(Status::Ok);
  // The count goes before the items, the order in which `showPasteboard` reads them.
  w.i64(desk.changeCount()).items(desk.pasteboard());
  return w;
}

Acted actStart(Desktop& desk, const ServedScene&, const Words& words) {
  // Answers with the new process id on a line of its own, so a script can use it in later
  // commands.
  auto pid = desk.start(words[1]);
  if (!pid) return failed("no application \"" + words[1] + "\" in the scene");
  return ActResult{true, std::to_string(*pid) + "\n"};
}

Acted actRestart(Desktop& desk, const ServedScene&, const Words& words) {
  auto old = resolveApp(desk, words[1]);
  // An unknown name and a restart that yields no process both end in the same failure.
  auto pid = old ? desk.restart(*old) : std::nullopt;
  if (!pid) return noApp(words[1]);
  return ActResult{true, std::to_string(*pid) + "\n"};
}

Acted actShow(Desktop& desk, const ServedScene&, const Words& words) {
  return onNode(desk.show(words[1]), words[1]);
}

Acted actHide(Desktop& desk, const ServedScene&, const Words& words) {
  return onNode(desk.hide(words[1]), words[1]);
}

Acted actRemove(Desktop& desk, const ServedScene&, const Words& words) {
  return onNode(desk.remove(words[1]), words[1]);
}

Acted actFocus(Desktop& desk, const ServedScene&, const Words& words) {
  return onNode(desk.focus(words[1]), words[1]);
}

Acted actClose(Desktop& desk, const ServedScene&, const Words& words) {
  if (!desk.closeWindow(words[1])) return failed("no window \"" + words[1] + "\"");
  return ActResult{};
}

Acted actSet(Desktop& desk, const ServedScene&, const Words& words) {
  std::string why;
  // The value is parsed before the desktop is touched, so a bad literal is reported even when the
  // node doesn't exist either.
  auto value = parseValue(words[3], why);
  if (!value) return failed("set: " + why);
  return onNode(desk.set(words[1], words[2], *value), words[1]);
}

// Takes an application, the signal's name, then any number of NAME=VALUE words. They are all
// parsed before the signal is sent, so one bad word stops it altogether.
Acted actSignal(Desktop& desk, const ServedScene&, const Words& words) {
  auto pid = resolveApp(desk, words[1]);
  if (!pid) return noApp(words[1]);
  std::map<std::string, std::string> args;
  for (size_t i = 3; i < words.size(); ++i) {
    // Split at the first equals sign: "a=b=c" gives a the value "b=c". When a name is repeated,
    // the last value stays.
    auto eq = words[i].find('=');
    if (eq == std::string::npos) return failed("signal arguments are NAME=VALUE");
    args[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  desk.signal(*pid, words[2], args);
  return ActResult{};
}

Acted actTrust(Desktop& desk, const ServedScene&, const Words& words) {
  desk.setTrusted(words[1], true);
  return ActResult{};
}

Acted actUntrust(Desktop& desk, const ServedScene&, const Words& words) {
  desk.setTrusted(words[1], false);
  return ActResult{};
}

Acted actUnresponsive(Desktop& desk, const ServedScene&, const Words& words) {
  auto pid = resolveApp(desk, words[1]);
  auto on = onOff(words[2]);
  // With both operands wrong, the application is the one reported.
  if (!pid) return noApp(words[1]);
  if (!on) return misused(words);
  desk.setUnresponsive(*pid, *on);
  return ActResult{};
}

// The sizes count the command itself: `fail composer read AXValue 5` is five words, and a sixth
// must be "acts". Anything else there returns none, which `act` reports as an unknown command. The
// fault is built in full before the desktop sees it.
Acted actFail(Desktop& desk, const ServedScene&, const Words& words) {
  // TARGET OP NAME CODE, and "acts" as the fifth word alone.
  if (words.size() == 6 && words[5] != "acts") return std::nullopt;
  Fault f;
  auto op = faultOpNamed(words[2]);
  if (!op) return failed("fail: OP is read, write or action");
  f.op = *op;
  // The operand "*" is stored as an empty name.
  f.name = words[3] == "*" ? "" : words[3];
  auto code = whole<platform::AXError>(words[4]);
  if (!code) return failed("fail: CODE is a whole number");
  f.code = *code;
  f.acts = words.size() == 6;
  return onNode(desk.fail(words[1], f), words[1]);
}

Acted actClearFaults(Desktop& desk, const ServedScene&, const Words& words) {
  desk.clearFaults(words[1]);
  return ActResult{};
}

Acted actFailOpen(Desktop& desk, const ServedScene&, const Words& words) {
  std::string text;
  // Joins the words with single spaces, so a message typed without quotes arrives whole: `disk is
  // full` is three words and one text. No words at all pass none, which is distinct from an empty
  // text.
  for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
  desk.failOpen(words.size() > 1 ? std::optional<std::string>(text) : std::nullopt);
  return ActResult{};
}

Acted actRefuseWrites(Desktop& desk, const ServedScene&, const Words& words) {
  auto on = onOff(words[1]);
  if (!on) return misused(words);
  desk.refusePasteboardWrites(*on);
  return ActResult{};
}

Acted actLatency(Desktop& desk, const ServedScene&, const Words& words) {
  // The array and the use of the first figure below rely on the table allowing one to three
  // operands. A bad figure returns before `setLatency`, leaving the old latencies in place.
  std::optional<double> figures[3];
  for (size_t i = 1; i < words.size(); ++i)
    if (!(figures[i - 1] = latencySeconds(words[i])))
      return failed("latency: seconds from 0 to 60, not \"" + words[i] + "\"");
  Latency l;
  l.accessibility = *figures[0];
  // Figures left out become 0 and don't keep their former value: `latency 0.5` sets accessibility
  // to 0.5 and the other two to 0.
  l.input = figures[1].value_or(0);
  l.pasteboard = figures[2].value_or(0);
  desk.setLatency(l);
  return ActResult{};
}

Acted actLoad(Desktop& desk, const ServedScene& scene, const Words& words) {
  return loadScene(desk, words[1], scene.bundles);
}

Acted actReset(Desktop& desk, const ServedScene& scene, const Words& words) {
  desk.reset();
  // Without a path this goes back to the scene served first, even after a `load` of another,
  // because `load` leaves `scene` unchanged.
  return loadScene(desk, words.size() > 1 ? words[1] : scene.path, scene.bundles);
}

Acted actOutcome(Desktop& desk, const ServedScene&, const Words& words) {
  // The whole word must be a number that fits an int; a negative status is accepted.
  auto status = whole<int>(words[2]);
  if (!status) return failed("outcome: a status, not \"" + words[2] + "\"");
  desk.recordOutcome(words[1], *status, words[3]);
  return ActResult{};
}

Acted actLogJson(Desktop& desk, const ServedScene&, const Words& words) {
  // Only the JSON form is an act; the plain log has an op of its own. The words are checked here
  // because `act` skips the count for requests.
  if (words.size() != 2 || words[1] != "--json") return std::nullopt;
  return ActResult{true, desk.log().json()};
}

Acted actShot(Desktop& desk, const ServedScene&, const Words& words) {
  // Checks its own count, as `actLogJson` does. `shot` alone draws the whole screen, and `shot
  // trae` the screen for that application.
  if (words.size() > 2) return std::nullopt;
  if (words.size() == 1) return ActResult{true, svg(desk.screen())};
  auto pid = resolveApp(desk, words[1]);
  if (!pid) return noApp(words[1]);
  return ActResult{true, svg(desk.screen(*pid))};
}

}  // namespace simdesk::server
