#include "platform/sim/remote.h"

#include <algorithm>
#include <chrono>

#include "platform/timer_wait.h"

namespace platform::sim {

namespace {

// Code signing's "no such code" status: there is no process to check.
constexpr int32_t kNoSuchCode = -67068;

double localNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void localSleep(double seconds) {
  if (seconds > 0)
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, kLongestDelay)));
}

}  // namespace

RemotePlatform::RemotePlatform(std::string socketPath, std::string tool)
    : path_(std::move(socketPath)), tool_(std::move(tool)) {}

RemotePlatform::~RemotePlatform() {
  std::vector<Timer> timers;
  {
    std::lock_guard lock(timerMutex_);
    closing_ = true;
    timers.swap(timers_);
  }
  for (auto& t : timers) {
    if (t.connection) t.connection->channel().shutdown();
    if (t.thread.joinable()) t.thread.join();
  }
}

std::unique_ptr<Connection> RemotePlatform::acquire() {
  {
    std::lock_guard lock(poolMutex_);
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
  }
  if (path_.empty()) return nullptr;
  auto c = Connection::open(path_, tool_);
  if (!c) return nullptr;
  ++opened_;
  return std::make_unique<Connection>(std::move(*c));
}

void RemotePlatform::release(std::unique_ptr<Connection> c) {
  if (!c || c->broken()) return;
  std::lock_guard lock(poolMutex_);
  idle_.push_back(std::move(c));
}

template <class Read>
AXError RemotePlatform::exchange(Writer& request, Read read) {
  try {
    if (lost_) return kAXErrorCannotComplete;
    auto c = acquire();
    if (!c) {
      if (opened_ == 0) return kAXErrorAPIDisabled;
      lost_ = true;
      return kAXErrorCannotComplete;
    }
    auto answer = c->call(request, this);
    if (!answer) {
      if (c->broken()) {
        lost_ = true;
        return kAXErrorCannotComplete;
      }
      release(std::move(c));
      return kAXErrorFailure;
    }
    read(*answer);
    bool good = answer->ok() && answer->atEnd();
    release(std::move(c));
    return good ? kAXErrorSuccess : kAXErrorFailure;
  } catch (...) {  // out of memory or threads: the request did not happen
    return kAXErrorFailure;
  }
}

// --- Accessibility

bool RemotePlatform::isProcessTrusted() {
  Writer w(Op::IsProcessTrusted);
  bool trusted = false;
  if (exchange(w, [&](Reader& r) { trusted = r.boolean(); }) != kAXErrorSuccess) return false;
  return trusted;
}

AXError RemotePlatform::setMessagingTimeout(const Element& element, double seconds) {
  if (!ours(element)) return kAXErrorIllegalArgument;
  Writer w(Op::SetMessagingTimeout);
  w.element(element).f64(seconds);
  AXError code = kAXErrorFailure;
  AXError sent = exchange(w, [&](Reader& r) { code = r.i32(); });
  return sent == kAXErrorSuccess ? code : sent;
}

AXResult<Value> RemotePlatform::copyAttribute(const Element& element, const std::string& name) {
  if (!ours(element)) return {kAXErrorIllegalArgument, {}};
  Writer w(Op::CopyAttribute);
  w.element(element).text(name);
  AXResult<Value> result;
  AXError sent = exchange(w, [&](Reader& r) {
    result.error = r.i32();
    result.value = r.value();
  });
  if (sent != kAXErrorSuccess) return {sent, {}};
  return result;
}

AXResult<Value::List> RemotePlatform::copyAttributes(const Element& element,
                                                     const std::vector<std::string>& names) {
  if (!ours(element)) return {kAXErrorIllegalArgument, {}};
  Writer w(Op::CopyAttributes);
  w.element(element).texts(names);
  AXResult<Value::List> result;
  AXError sent = exchange(w, [&](Reader& r) {
    result.error = r.i32();
    Value v = r.value();
    if (auto* list = v.as<Value::List>()) result.value = *list;
  });
  if (sent != kAXErrorSuccess) return {sent, {}};
  return result;
}

AXError RemotePlatform::setAttribute(const Element& element, const std::string& name,
                                     const Value& value) {
  if (!ours(element)) return kAXErrorIllegalArgument;
  Writer w(Op::SetAttribute);
  w.element(element).text(name).value(value);
  AXError code = kAXErrorFailure;
  AXError sent = exchange(w, [&](Reader& r) { code = r.i32(); });
  return sent == kAXErrorSuccess ? code : sent;
}

AXError RemotePlatform::performAction(const Element& element, const std::string& action) {
  if (!ours(element)) return kAXErrorIllegalArgument;
  Writer w(Op::PerformAction);
  w.element(element).text(action);
  AXError code = kAXErrorFailure;
  AXError sent = exchange(w, [&](Reader& r) { code = r.i32(); });
  return sent == kAXErrorSuccess ? code : sent;
}

AXResult<std::vector<std::string>> RemotePlatform::actionNames(const Element& element) {
  if (!ours(element)) return {kAXErrorIllegalArgument, {}};
  Writer w(Op::ActionNames);
  w.element(element);
  AXResult<std::vector<std::string>> result;
  AXError sent = exchange(w, [&](Reader& r) {
    result.error = r.i32();
    result.value = r.texts();
  });
  if (sent != kAXErrorSuccess) return {sent, {}};
  return result;
}

AXResult<Element> RemotePlatform::elementAtPosition(const Element& element, Point at) {
  if (!ours(element)) return {kAXErrorIllegalArgument, {}};
  Writer w(Op::ElementAtPosition);
  w.element(element).point(at);
  AXResult<Element> result;
  AXError sent = exchange(w, [&](Reader& r) {
    result.error = r.i32();
    result.value = r.element();
  });
  if (sent != kAXErrorSuccess) return {sent, {}};
  return result;
}

// --- Applications

std::vector<RunningApp> RemotePlatform::runningApplications(const std::string& bundleIdentifier) {
  Writer w(Op::RunningApplications);
  w.text(bundleIdentifier);
  std::vector<RunningApp> apps;
  AXError sent = exchange(w, [&](Reader& r) {
    uint32_t n = r.u32();
    for (uint32_t i = 0; i < n && r.ok(); ++i) apps.push_back(r.app());
  });
  if (sent != kAXErrorSuccess) return {};
  return apps;
}

namespace {
std::optional<RunningApp> readOptionalApp(Reader& r) {
  if (!r.boolean()) return std::nullopt;
  return r.app();
}
}  // namespace

std::optional<RunningApp> RemotePlatform::frontmostApplication() {
  Writer w(Op::FrontmostApplication);
  std::optional<RunningApp> app;
  if (exchange(w, [&](Reader& r) { app = readOptionalApp(r); }) != kAXErrorSuccess) return {};
  return app;
}

std::optional<RunningApp> RemotePlatform::currentApplication() {
  Writer w(Op::CurrentApplication);
  std::optional<RunningApp> app;
  if (exchange(w, [&](Reader& r) { app = readOptionalApp(r); }) != kAXErrorSuccess) return {};
  return app;
}

std::optional<RunningApp> RemotePlatform::application(Pid pid) {
  Writer w(Op::Application);
  w.i32(pid);
  std::optional<RunningApp> app;
  if (exchange(w, [&](Reader& r) { app = readOptionalApp(r); }) != kAXErrorSuccess) return {};
  return app;
}

bool RemotePlatform::answeredYes(Writer& w) {
  bool yes = false;
  if (exchange(w, [&](Reader& r) { yes = r.boolean(); }) != kAXErrorSuccess) return false;
  return yes;
}

bool RemotePlatform::activate(Pid pid, uint32_t options) {
  Writer w(Op::Activate);
  w.i32(pid).u32(options);
  return answeredYes(w);
}

void RemotePlatform::note(Note kind, const std::string& text, int32_t code) {
  Writer w(Op::Note);
  w.u8(static_cast<uint8_t>(kind)).text(text).i32(code);
  (void)exchange(w, [](Reader&) {});
}

bool RemotePlatform::unhide(Pid pid) {
  Writer w(Op::Unhide);
  w.i32(pid);
  return answeredYes(w);
}

bool RemotePlatform::yieldActivation(Pid from, Pid to) {
  Writer w(Op::YieldActivation);
  w.i32(from).i32(to);
  return answeredYes(w);
}

bool RemotePlatform::activateFrom(Pid pid, Pid from, uint32_t options) {
  Writer w(Op::ActivateFrom);
  w.i32(pid).i32(from).u32(options);
  return answeredYes(w);
}

std::optional<std::string> RemotePlatform::openWithArguments(const std::vector<std::string>& args) {
  Writer w(Op::OpenWithArguments);
  w.texts(args);
  std::optional<std::string> failure;
  AXError sent = exchange(w, [&](Reader& r) {
    if (r.boolean()) failure = r.text();
  });
  if (sent == kAXErrorAPIDisabled) return "no desktop to start the application on";
  if (sent != kAXErrorSuccess) return "the desktop did not answer";
  return failure;
}

// --- Input

// The events of one call cross in one request, so that the desktop posts all or none.
bool RemotePlatform::postKeyEvents(const std::vector<KeyEvent>& events, std::optional<Pid> pid) {
  Writer w(Op::PostKey);
  w.keyEvents(events).boolean(pid.has_value()).i32(pid.value_or(0));
  return answeredYes(w);
}

bool RemotePlatform::postMouseEvents(const std::vector<MouseEvent>& events) {
  Writer w(Op::PostMouse);
  w.mouseEvents(events);
  return answeredYes(w);
}

std::optional<Point> RemotePlatform::pointerLocation() {
  Writer w(Op::PointerLocation);
  Point p;
  if (exchange(w, [&](Reader& r) { p = r.point(); }) != kAXErrorSuccess) return std::nullopt;
  return p;
}

// --- Pasteboard

int64_t RemotePlatform::pasteboardChangeCount() {
  Writer w(Op::PasteboardChangeCount);
  int64_t count = 0;
  if (exchange(w, [&](Reader& r) { count = r.i64(); }) != kAXErrorSuccess) return 0;
  return count;
}

std::vector<PasteboardItem> RemotePlatform::pasteboardItems() {
  Writer w(Op::PasteboardItems);
  std::vector<PasteboardItem> items;
  if (exchange(w, [&](Reader& r) { items = r.items(); }) != kAXErrorSuccess) return {};
  return items;
}

int64_t RemotePlatform::clearPasteboard() {
  Writer w(Op::ClearPasteboard);
  int64_t count = 0;
  if (exchange(w, [&](Reader& r) { count = r.i64(); }) != kAXErrorSuccess) return 0;
  return count;
}

bool RemotePlatform::writePasteboard(const std::vector<PasteboardItem>& items) {
  Writer w(Op::WritePasteboard);
  w.items(items);
  return answeredYes(w);
}

// --- Signatures

int32_t RemotePlatform::checkSignature(Pid pid, const std::string& requirement) {
  Writer w(Op::CheckSignature);
  w.i32(pid).text(requirement);
  int32_t status = kNoSuchCode;
  if (exchange(w, [&](Reader& r) { status = r.i32(); }) != kAXErrorSuccess) return kNoSuchCode;
  return status;
}

// --- Clock

void RemotePlatform::sawDesktopTime(double desktop) {
  std::lock_guard lock(clockMutex_);
  lastSeen_ = {desktop, localNow()};
}

double RemotePlatform::continuedTime() {
  std::lock_guard lock(clockMutex_);
  if (!lastSeen_) return localNow();
  return lastSeen_->first + (localNow() - lastSeen_->second);
}

double RemotePlatform::now() {
  Writer w(Op::Now);
  double t = 0;
  if (exchange(w, [&](Reader& r) { t = r.f64(); }) != kAXErrorSuccess) return continuedTime();
  sawDesktopTime(t);
  return t;
}

void RemotePlatform::wait(double seconds) {
  Writer w(Op::Wait);
  w.f64(seconds);
  AXError sent = exchange(w, [](Reader&) {});
  if (sent == kAXErrorSuccess) {
    // The desktop's clock moved by the slice at least; the next `now` reads it exactly.
    std::lock_guard lock(clockMutex_);
    if (lastSeen_) *lastSeen_ = {lastSeen_->first + std::max(seconds, 0.0), localNow()};
  } else if (sent == kAXErrorAPIDisabled || sent == kAXErrorCannotComplete) {
    // Without a desktop the slice still passes, so polling loops keep their pace.
    localSleep(seconds);
  }
}

void RemotePlatform::reapTimers() {
  // Called with timerMutex_ held: joins the timer threads that have ended.
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->done->load()) {
      if (it->thread.joinable()) it->thread.join();
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

void RemotePlatform::runAfter(double seconds, std::function<void()> work) {
  try {
    std::shared_ptr<Connection> connection;
    if (!path_.empty()) {
      if (auto c = Connection::open(path_, tool_)) {
        ++opened_;
        connection = std::make_shared<Connection>(std::move(*c));
        Writer w(Op::Timer);
        w.f64(seconds);
        if (!connection->call(w, this)) connection.reset();  // not set: fall back
      }
    }
    if (!connection) {
      localTimers_.start(seconds, std::move(work));
      return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(timerMutex_);
    if (closing_) return;
    reapTimers();
    Timer t;
    t.connection = connection;
    t.done = done;
    t.thread = std::thread([this, connection, work = std::move(work), done] {
      // The second answer comes when the desktop clock passes the timer; a shutdown (the
      // platform going away) or a lost desktop ends the wait without running the work.
      if (connection->receive(this)) work();
      done->store(true);
    });
    timers_.push_back(std::move(t));
  } catch (...) {  // no thread could be started: the work cannot run
  }
}

}  // namespace platform::sim
