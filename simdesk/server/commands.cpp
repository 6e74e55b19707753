#include "simdesk/server/commands.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "simdesk/open_panel.h"
#include "simdesk/picture.h"
#include "simdesk/server/desktop_backend.h"

namespace simdesk::server {

namespace {

ActResult failed(std::string why) {
  return {false, std::move(why)};
}

std::optional<double> seconds(const std::string& text) {
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(d) || d < 0 || d > 60)
    return std::nullopt;
  return d;
}

std::optional<bool> onOff(const std::string& word) {
  if (word == "on") return true;
  if (word == "off") return false;
  return std::nullopt;
}

ActResult loadScene(Desktop& desk, const std::string& path, const std::string& bundles) {
  // The clock stays the one the desktop was served with: a real-time server's pump runs on.
  const ClockMode served = desk.clockMode();
  auto error = desk.loadFile(path, bundles);
  desk.setClockMode(served);
  if (error) return failed(*error);
  signalStart(desk);  // as when served: a scene may show its panel from the start
  return {};
}

}  // namespace

ActResult act(Desktop& desk, const ServedScene& scene, const std::vector<std::string>& words) {
  if (words.empty()) return failed("no command");
  const std::string& verb = words[0];
  const size_t n = words.size() - 1;
  auto bad = [&] { return failed("bad use of \"" + verb + "\""); };
  auto appOf = [&](const std::string& name) { return resolveApp(desk, name); };
  auto noApp = [&](const std::string& name) {
    return failed("no running application \"" + name + "\"");
  };
  auto noNode = [&](const std::string& key) { return failed("no node \"" + key + "\""); };

  if ((verb == "start" || verb == "restart") && n == 1) {
    std::optional<platform::Pid> pid;
    if (verb == "start") {
      pid = desk.start(words[1]);
      if (!pid) return failed("no application \"" + words[1] + "\" in the scene");
    } else {
      auto old = appOf(words[1]);
      if (!old) return noApp(words[1]);
      pid = desk.restart(*old);
      if (!pid) return noApp(words[1]);
    }
    return {true, std::to_string(*pid) + "\n"};
  }
  if ((verb == "show" || verb == "hide" || verb == "remove" || verb == "focus" ||
       verb == "close") &&
      n == 1) {
    const std::string& key = words[1];
    bool done = verb == "show"     ? desk.show(key)
                : verb == "hide"   ? desk.hide(key)
                : verb == "remove" ? desk.remove(key)
                : verb == "focus"  ? desk.focus(key)
                                   : desk.closeWindow(key);
    if (!done) return verb == "close" ? failed("no window \"" + key + "\"") : noNode(key);
    return {};
  }
  if (verb == "set" && n == 3) {
    std::string why;
    auto value = parseValue(words[3], why);
    if (!value) return failed("set: " + why);
    if (!desk.set(words[1], words[2], *value)) return noNode(words[1]);
    return {};
  }
  if (verb == "signal" && n >= 2) {
    auto pid = appOf(words[1]);
    if (!pid) return noApp(words[1]);
    std::map<std::string, std::string> args;
    for (size_t i = 3; i < words.size(); ++i) {
      auto eq = words[i].find('=');
      if (eq == std::string::npos) return failed("signal arguments are NAME=VALUE");
      args[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    desk.signal(*pid, words[2], args);
    return {};
  }
  if ((verb == "trust" || verb == "untrust") && n == 1) {
    desk.setTrusted(words[1], verb == "trust");
    return {};
  }
  if (verb == "unresponsive" && n == 2) {
    auto pid = appOf(words[1]);
    auto on = onOff(words[2]);
    if (!pid) return noApp(words[1]);
    if (!on) return bad();
    desk.setUnresponsive(*pid, *on);
    return {};
  }
  if (verb == "fail" && (n == 4 || (n == 5 && words[5] == "acts"))) {
    Fault f;
    if (words[2] == "read")
      f.op = Fault::Op::Read;
    else if (words[2] == "write")
      f.op = Fault::Op::Write;
    else if (words[2] == "action")
      f.op = Fault::Op::Action;
    else
      return failed("fail: OP is read, write or action");
    f.name = words[3] == "*" ? "" : words[3];
    const std::string& code = words[4];
    auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), f.code);
    if (ec != std::errc() || end != code.data() + code.size())
      return failed("fail: CODE is a whole number");
    f.acts = n == 5;
    if (!desk.fail(words[1], f)) return noNode(words[1]);
    return {};
  }
  if (verb == "clear-faults" && n == 1) {
    desk.clearFaults(words[1]);
    return {};
  }
  if (verb == "fail-open") {
    std::string text;
    for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
    desk.failOpen(n ? std::optional<std::string>(text) : std::nullopt);
    return {};
  }
  if (verb == "refuse-writes" && n == 1) {
    auto on = onOff(words[1]);
    if (!on) return bad();
    desk.refusePasteboardWrites(*on);
    return {};
  }
  if (verb == "latency" && n >= 1 && n <= 3) {
    Latency l;
    std::optional<double> figures[3];
    for (size_t i = 0; i < n; ++i)
      if (!(figures[i] = seconds(words[i + 1])))
        return failed("latency: seconds from 0 to 60, not \"" + words[i + 1] + "\"");
    l.accessibility = *figures[0];
    l.input = figures[1].value_or(0);
    l.pasteboard = figures[2].value_or(0);
    desk.setLatency(l);
    return {};
  }
  if (verb == "load" && n == 1) return loadScene(desk, words[1], scene.bundles);
  if (verb == "reset" && n <= 1) {
    desk.reset();
    return loadScene(desk, n ? words[1] : scene.path, scene.bundles);
  }
  if (verb == "log" && n == 1 && words[1] == "--json") return {true, desk.log().json()};
  if (verb == "outcome" && n == 3) {
    int status = 0;
    auto [end, ec] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), status);
    if (ec != std::errc() || end != words[2].data() + words[2].size())
      return failed("outcome: a status, not \"" + words[2] + "\"");
    desk.recordOutcome(words[1], status, words[3]);
    return {};
  }
  if (verb == "shot" && n <= 1) {
    if (n == 0) return {true, svg(desk.screen())};
    auto pid = appOf(words[1]);
    if (!pid) return noApp(words[1]);
    return {true, svg(desk.screen(*pid))};
  }
  return failed("unknown command \"" + verb + "\"" + (n ? " or bad operands" : ""));
}

}  // namespace simdesk::server
