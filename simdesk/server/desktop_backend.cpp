#include "simdesk/server/desktop_backend.h"

#include <charconv>

#include "simdesk/server/dispatch.h"

namespace simdesk::server {

using platform::sim::Op;
using platform::sim::Reader;
using platform::sim::Status;
using platform::sim::Writer;

std::optional<platform::Pid> resolveApp(const Desktop& desk, const std::string& name) {
  if (auto pid = desk.pidOf(name)) return pid;
  platform::Pid pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec == std::errc() && end == name.data() + name.size() && desk.running(pid)) return pid;
  return std::nullopt;
}

platform::Platform& DesktopBackend::platformFor(const std::string& tool) {
  return desk_.platformFor(tool);
}

void DesktopBackend::pump() {
  desk_.pump();
}

std::optional<Writer> DesktopBackend::control(Op op, Reader& in) {
  auto unknownApp = [](const std::string& name) {
    return errorResponse("no running application \"" + name + "\"");
  };
  switch (op) {
    case Op::Dump: {
      std::string app = in.text();
      if (auto bad = rejectMalformed(op, in)) return bad;
      if (app.empty()) return std::move(Writer(Status::Ok).text(desk_.dump()));
      auto pid = resolveApp(desk_, app);
      if (!pid) return unknownApp(app);
      return std::move(Writer(Status::Ok).text(desk_.dump(*pid)));
    }
    case Op::Front:
    case Op::Quit: {
      std::string app = in.text();
      if (auto bad = rejectMalformed(op, in)) return bad;
      auto pid = resolveApp(desk_, app);
      if (!pid) return unknownApp(app);
      if (op == Op::Front) {
        desk_.userActivate(*pid);
      } else if (!desk_.quit(*pid)) {
        return unknownApp(app);
      }
      return Writer(Status::Ok);
    }
    case Op::Copy:
    case Op::Type: {
      std::string text = in.text();
      if (auto bad = rejectMalformed(op, in)) return bad;
      if (op == Op::Copy) {
        desk_.userCopy(text);
      } else {
        desk_.userType(text);
      }
      return Writer(Status::Ok);
    }
    case Op::Pointer: {
      platform::Point at = in.point();
      if (auto bad = rejectMalformed(op, in)) return bad;
      desk_.userMovePointer(at);
      return Writer(Status::Ok);
    }
    case Op::Advance: {
      double seconds = in.f64();
      if (auto bad = rejectMalformed(op, in)) return bad;
      if (desk_.clockMode() == ClockMode::Real)
        return errorResponse("the clock runs in real time; it cannot be advanced");
      if (!validDelay(seconds))
        return errorResponse("advance of " + std::to_string(seconds) + " s");
      desk_.advance(seconds);
      return std::move(Writer(Status::Ok).f64(desk_.now()));
    }
    case Op::Log: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(Writer(Status::Ok).text(desk_.log().text()));
    }
    case Op::Counters: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      std::string lines;
      for (const auto& [name, count] : desk_.log().counters())
        lines += name + " " + std::to_string(count) + "\n";
      return std::move(Writer(Status::Ok).text(lines));
    }
    case Op::Act: {
      auto words = in.texts();
      if (auto bad = rejectMalformed(op, in)) return bad;
      ActResult r = act(desk_, scene_, words);
      if (!r.ok) return errorResponse(r.text);
      return std::move(Writer(Status::Ok).text(r.text));
    }
    case Op::Pasteboard: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      Writer w(Status::Ok);
      w.i64(desk_.changeCount()).items(desk_.pasteboard());
      return w;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace simdesk::server
