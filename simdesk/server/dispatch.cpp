#include "simdesk/server/dispatch.h"

namespace simdesk::server {

using platform::sim::Op;
using platform::sim::Reader;
using platform::sim::Status;
using platform::sim::Writer;

Writer errorResponse(const std::string& message) {
  Writer w(Status::Error);
  w.text(message);
  return w;
}

bool validDelay(double seconds) {
  return seconds >= 0 && seconds <= kMaxDelay;
}

std::optional<Writer> rejectMalformed(Op op, const Reader& in) {
  if (in.ok() && in.atEnd()) return std::nullopt;
  std::string why = in.ok() ? "bytes left after the arguments" : in.error();
  return errorResponse("malformed " + platform::sim::opName(static_cast<uint8_t>(op)) +
                       " request: " + why);
}

namespace {

Writer ok() {
  return Writer(Status::Ok);
}

void optionalApp(Writer& w, const std::optional<platform::RunningApp>& app) {
  w.boolean(app.has_value());
  if (app) w.app(*app);
}

}  // namespace

std::optional<Writer> answerPlatformRequest(platform::Platform& p, Op op, Reader& in) {
  switch (op) {
    case Op::IsProcessTrusted: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().boolean(p.isProcessTrusted()));
    }
    case Op::SetMessagingTimeout: {
      auto e = in.element();
      double seconds = in.f64();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().i32(p.setMessagingTimeout(e, seconds)));
    }
    case Op::CopyAttribute: {
      auto e = in.element();
      auto name = in.text();
      if (auto bad = rejectMalformed(op, in)) return bad;
      auto r = p.copyAttribute(e, name);
      return std::move(ok().i32(r.error).value(r.ok() ? r.value : platform::Value{}));
    }
    case Op::CopyAttributes: {
      auto e = in.element();
      auto names = in.texts();
      if (auto bad = rejectMalformed(op, in)) return bad;
      auto r = p.copyAttributes(e, names);
      return std::move(
          ok().i32(r.error).value(platform::Value(r.ok() ? r.value : platform::Value::List{})));
    }
    case Op::SetAttribute: {
      auto e = in.element();
      auto name = in.text();
      auto value = in.value();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().i32(p.setAttribute(e, name, value)));
    }
    case Op::PerformAction: {
      auto e = in.element();
      auto action = in.text();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().i32(p.performAction(e, action)));
    }
    case Op::ActionNames: {
      auto e = in.element();
      if (auto bad = rejectMalformed(op, in)) return bad;
      auto r = p.actionNames(e);
      return std::move(ok().i32(r.error).texts(r.ok() ? r.value : std::vector<std::string>{}));
    }
    case Op::ElementAtPosition: {
      auto e = in.element();
      auto at = in.point();
      if (auto bad = rejectMalformed(op, in)) return bad;
      auto r = p.elementAtPosition(e, at);
      return std::move(ok().i32(r.error).element(r.ok() ? r.value : platform::Element{}));
    }
    case Op::RunningApplications: {
      auto bundleId = in.text();
      if (auto bad = rejectMalformed(op, in)) return bad;
      auto apps = p.runningApplications(bundleId);
      Writer w = ok();
      w.u32(static_cast<uint32_t>(apps.size()));
      for (const auto& a : apps) w.app(a);
      return w;
    }
    case Op::FrontmostApplication: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      Writer w = ok();
      optionalApp(w, p.frontmostApplication());
      return w;
    }
    case Op::CurrentApplication: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      Writer w = ok();
      optionalApp(w, p.currentApplication());
      return w;
    }
    case Op::Application: {
      auto pid = in.i32();
      if (auto bad = rejectMalformed(op, in)) return bad;
      Writer w = ok();
      optionalApp(w, p.application(pid));
      return w;
    }
    case Op::Activate: {
      auto pid = in.i32();
      auto options = in.u32();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().boolean(p.activate(pid, options)));
    }
    case Op::Note: {
      auto kind = in.u8();
      auto text = in.text();
      auto code = in.i32();
      if (auto bad = rejectMalformed(op, in)) return bad;
      if (kind < static_cast<uint8_t>(platform::Note::RunStarted) ||
          kind > static_cast<uint8_t>(platform::Note::RunEnded))
        return errorResponse("malformed note request: no such kind");
      p.note(static_cast<platform::Note>(kind), text, code);
      return ok();
    }
    case Op::Unhide: {
      auto pid = in.i32();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().boolean(p.unhide(pid)));
    }
    case Op::YieldActivation: {
      auto from = in.i32();
      auto to = in.i32();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().boolean(p.yieldActivation(from, to)));
    }
    case Op::ActivateFrom: {
      auto pid = in.i32();
      auto from = in.i32();
      auto options = in.u32();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().boolean(p.activateFrom(pid, from, options)));
    }
    case Op::OpenWithArguments: {
      auto args = in.texts();
      if (auto bad = rejectMalformed(op, in)) return bad;
      auto failure = p.openWithArguments(args);
      Writer w = ok();
      w.boolean(failure.has_value());
      if (failure) w.text(*failure);
      return w;
    }
    case Op::PostKey: {
      auto events = in.keyEvents();
      bool toPid = in.boolean();
      platform::Pid pid = in.i32();
      if (auto bad = rejectMalformed(op, in)) return bad;
      bool posted =
          p.postKeyEvents(events, toPid ? std::optional<platform::Pid>(pid) : std::nullopt);
      return std::move(ok().boolean(posted));
    }
    case Op::PostMouse: {
      auto events = in.mouseEvents();
      if (auto bad = rejectMalformed(op, in)) return bad;
      using platform::MouseType;
      for (const auto& event : events) {
        if (event.type != MouseType::LeftDown && event.type != MouseType::LeftUp &&
            event.type != MouseType::Moved) {
          return errorResponse("unknown mouse event type " +
                               std::to_string(static_cast<int>(event.type)));
        }
      }
      return std::move(ok().boolean(p.postMouseEvents(events)));
    }
    case Op::PointerLocation: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      auto at = p.pointerLocation();
      if (!at) return errorResponse("the pointer position cannot be read");
      return std::move(ok().point(*at));
    }
    case Op::PasteboardChangeCount: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().i64(p.pasteboardChangeCount()));
    }
    case Op::PasteboardItems: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().items(p.pasteboardItems()));
    }
    case Op::ClearPasteboard: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().i64(p.clearPasteboard()));
    }
    case Op::WritePasteboard: {
      auto items = in.items();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().boolean(p.writePasteboard(items)));
    }
    case Op::CheckSignature: {
      auto pid = in.i32();
      auto requirement = in.text();
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().i32(p.checkSignature(pid, requirement)));
    }
    case Op::Now: {
      if (auto bad = rejectMalformed(op, in)) return bad;
      return std::move(ok().f64(p.now()));
    }
    case Op::Wait: {
      double seconds = in.f64();
      if (auto bad = rejectMalformed(op, in)) return bad;
      if (!validDelay(seconds)) return errorResponse("wait of " + std::to_string(seconds) + " s");
      p.wait(seconds);
      return ok();
    }
    default:
      return std::nullopt;
  }
}

}  // namespace simdesk::server
