/*
 * Serves each platform call by sending one request to the desktop and turning the answer, or its
 * absence, into the call's return type. A call passes its arguments to ask, which encodes them and
 * lets exchange borrow a pooled connection, send, decode and give the connection back. The helpers
 * accessibility and answerOr then fold the transport error into what the caller sees. Clock calls
 * also record the last desktop time, so that time can go on locally after the desktop is lost.
 * Timers stay outside the pool: each holds its own connection and a thread blocked on it, which
 * the destructor must wake and join.
 */
#include "platform/sim/remote.h"

#include <algorithm>
#include <chrono>

#include "platform/sim/codec.h"
#include "platform/timer_wait.h"

namespace platform::sim {

namespace {

// Code signing's "no such code" status: there is no process to check.
constexpr int32_t kNoSuchCode = -67068;

// Seconds on a clock that never steps back. The starting point is arbitrary, so a reading means
// something only against another reading from here.
double localNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void localSleep(double seconds) {
  // Zero, negative and NaN delays all fail this test and return at once. A delay above
  // kLongestDelay, infinity included, is cut to it.
  if (seconds > 0)
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, kLongestDelay)));
}

}  // namespace

RemotePlatform::RemotePlatform(std::string socketPath, std::string tool)
    : path_(std::move(socketPath)), tool_(std::move(tool)) {}

// Setting closing_ and emptying timers_ under one lock means runAfter cannot add a timer that
// nobody joins. The joins happen after the lock is released because running work may itself call
// runAfter, which takes timerMutex_; joining while holding it would deadlock.
RemotePlatform::~RemotePlatform() {
  std::vector<Timer> timers;
  {
    std::lock_guard lock(timerMutex_);
    closing_ = true;
    timers.swap(timers_);
  }
  for (auto& t : timers) {
    // Must come before the join: it wakes a thread blocked in receive, which would otherwise hold
    // up destruction until the timer's time came.
    if (t.connection) t.connection->channel().shutdown();
    if (t.thread.joinable()) t.thread.join();
  }
}

// Never waits for a connection in use: if none is idle it opens another, after leaving the lock so
// that a slow connect does not stall other threads. With one idle connection and two calls at
// once, the first takes it, the second opens one, and the pool holds two afterwards. Null means no
// path or a failed open.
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
  // Counted only after a successful open, because exchange reads zero as "no desktop has ever been
  // reached".
  ++opened_;
  return std::make_unique<Connection>(std::move(*c));
}

void RemotePlatform::release(std::unique_ptr<Connection> c) {
  // A broken connection is destroyed here instead of pooled, so acquire never hands it to a later
  // call.
  if (!c || c->broken()) return;
  std::lock_guard lock(poolMutex_);
  idle_.push_back(std::move(c));
}

// The value is assigned before exchange has judged the answer, so after a malformed answer it may
// hold partly decoded data. Callers must check `error` before using it.
template <class Operation, class... Args>
AXResult<typename Operation::Answer> RemotePlatform::ask(const Args&... args) {
  Writer w = request<Operation>(args...);
  AXResult<typename Operation::Answer> asked;
  asked.error = exchange(w, [&](Reader& r) { asked.value = readAnswer<Operation>(r); });
  return asked;
}

template <class Read>
AXError RemotePlatform::exchange(Writer& request, Read read) {
  try {
    if (lost_) return kAXErrorCannotComplete;
    auto c = acquire();
    if (!c) {
      // With no connection ever opened, lost_ stays false and a later call tries again. Once one
      // has opened, a failed open marks the desktop as lost for good.
      if (opened_ == 0) return kAXErrorAPIDisabled;
      lost_ = true;
      return kAXErrorCannotComplete;
    }
    auto answer = c->call(request, this);
    if (!answer) {
      // No answer on a broken connection means the desktop is gone. No answer on an intact one
      // means it refused this request, so the connection goes back to the pool.
      if (c->broken()) {
        lost_ = true;
        return kAXErrorCannotComplete;
      }
      release(std::move(c));
      return kAXErrorFailure;
    }
    read(*answer);
    // Both checks are needed: ok fails on a field that does not decode, atEnd on bytes left over
    // after the last field.
    bool good = answer->ok() && answer->atEnd();
    release(std::move(c));
    return good ? kAXErrorSuccess : kAXErrorFailure;
  } catch (...) {  // out of memory or threads: the request did not happen
    return kAXErrorFailure;
  }
}

// --- Accessibility: an unanswered request answers why (see exchange).

namespace {

// Two errors are layered here: `asked.error` says whether an answer came, `asked.value` is the
// desktop's own verdict. If the desktop answers -25205, the outer error is success and -25205 is
// returned.
AXError accessibility(const AXResult<AXError>& asked) {
  return asked.ok() ? asked.value : asked.error;
}

template <class T>
AXResult<T> accessibility(AXResult<AXResult<T>> asked) {
  if (!asked.ok()) return {asked.error, {}};
  return std::move(asked.value);
}

// The answer, or `otherwise` when there was none.
template <class T>
T answerOr(AXResult<T> asked, T otherwise) {
  return asked.ok() ? std::move(asked.value) : std::move(otherwise);
}

}  // namespace

bool RemotePlatform::isProcessTrusted() {
  return answerOr(ask<operation::IsProcessTrusted>(), false);
}

AXError RemotePlatform::setMessagingTimeout(const Element& element, double seconds) {
  // An element of another platform is refused before any request is made, so this check never
  // opens a connection.
  if (!ours(element)) return kAXErrorIllegalArgument;
  return accessibility(ask<operation::SetMessagingTimeout>(element, seconds));
}

AXResult<Value> RemotePlatform::copyAttribute(const Element& element, const std::string& name) {
  if (!ours(element)) return {kAXErrorIllegalArgument, {}};
  return accessibility(ask<operation::CopyAttribute>(element, name));
}

AXResult<Value::List> RemotePlatform::copyAttributes(const Element& element,
                                                     const std::vector<std::string>& names) {
  if (!ours(element)) return {kAXErrorIllegalArgument, {}};
  return accessibility(ask<operation::CopyAttributes>(element, names));
}

AXError RemotePlatform::setAttribute(const Element& element, const std::string& name,
                                     const Value& value) {
  // The value can carry elements too, and they must belong to this platform just as the target
  // does.
  if (!ours(element) || !ownsEveryElement(this, value)) return kAXErrorIllegalArgument;
  return accessibility(ask<operation::SetAttribute>(element, name, value));
}

AXError RemotePlatform::performAction(const Element& element, const std::string& action) {
  if (!ours(element)) return kAXErrorIllegalArgument;
  return accessibility(ask<operation::PerformAction>(element, action));
}

AXResult<std::vector<std::string>> RemotePlatform::actionNames(const Element& element) {
  if (!ours(element)) return {kAXErrorIllegalArgument, {}};
  return accessibility(ask<operation::ActionNames>(element));
}

AXResult<Element> RemotePlatform::elementAtPosition(const Element& element, Point at) {
  if (!ours(element)) return {kAXErrorIllegalArgument, {}};
  return accessibility(ask<operation::ElementAtPosition>(element, at));
}

// --- Applications, input, pasteboard, signatures: unanswered, each says what a desktop that
// could not do it says.

std::vector<RunningApp> RemotePlatform::runningApplications(const std::string& bundleIdentifier) {
  return answerOr(ask<operation::RunningApplications>(bundleIdentifier), {});
}

std::optional<RunningApp> RemotePlatform::frontmostApplication() {
  return answerOr(ask<operation::FrontmostApplication>(), {});
}

std::optional<RunningApp> RemotePlatform::currentApplication() {
  return answerOr(ask<operation::CurrentApplication>(), {});
}

std::optional<RunningApp> RemotePlatform::application(Pid pid) {
  return answerOr(ask<operation::Application>(pid), {});
}

bool RemotePlatform::activate(Pid pid, uint32_t options) {
  return answerOr(ask<operation::Activate>(pid, options), false);
}

// Waits for the answer, then drops both it and the error, so a lost desktop goes unnoticed by the
// caller.
void RemotePlatform::note(Note kind, const std::string& text, int32_t code) {
  (void)ask<operation::Note>(kind, text, code);
}

bool RemotePlatform::unhide(Pid pid) {
  return answerOr(ask<operation::Unhide>(pid), false);
}

bool RemotePlatform::yieldActivation(Pid from, Pid to) {
  return answerOr(ask<operation::YieldActivation>(from, to), false);
}

bool RemotePlatform::activateFrom(Pid pid, Pid from, uint32_t options) {
  return answerOr(ask<operation::ActivateFrom>(pid, from, options), false);
}

// A returned string is the reason for failure; nullopt means the desktop accepted the request.
std::optional<std::string> RemotePlatform::openWithArguments(const std::vector<std::string>& args) {
  auto asked = ask<operation::OpenWithArguments>(args);
  if (asked.error == kAXErrorAPIDisabled) return "no desktop to start the application on";
  if (!asked.ok()) return "the desktop did not answer";
  return asked.value;
}

bool RemotePlatform::postKeyEvents(const std::vector<KeyEvent>& events, std::optional<Pid> pid) {
  return answerOr(ask<operation::PostKey>(events, pid), false);
}

bool RemotePlatform::postMouseEvents(const std::vector<MouseEvent>& events) {
  return answerOr(ask<operation::PostMouse>(events), false);
}

std::optional<Point> RemotePlatform::pointerLocation() {
  auto asked = ask<operation::PointerLocation>();
  // Also covers a pointer the desktop cannot read: that comes back as a refused request, which
  // exchange reports as kAXErrorFailure.
  if (!asked.ok()) return std::nullopt;
  return asked.value;
}

int64_t RemotePlatform::pasteboardChangeCount() {
  return answerOr(ask<operation::PasteboardChangeCount>(), int64_t{0});
}

std::vector<PasteboardItem> RemotePlatform::pasteboardItems() {
  return answerOr(ask<operation::PasteboardItems>(), {});
}

int64_t RemotePlatform::clearPasteboard() {
  return answerOr(ask<operation::ClearPasteboard>(), int64_t{0});
}

bool RemotePlatform::writePasteboard(const std::vector<PasteboardItem>& items) {
  return answerOr(ask<operation::WritePasteboard>(items), false);
}

int32_t RemotePlatform::checkSignature(Pid pid, const std::string& requirement) {
  // The fallback is nonzero, so a missing answer cannot pass for a signature that checked out.
  return answerOr(ask<operation::CheckSignature>(pid, requirement), kNoSuchCode);
}

// --- Clock

void RemotePlatform::sawDesktopTime(double desktop) {
  std::lock_guard lock(clockMutex_);
  lastSeen_ = {desktop, localNow()};
}

// If the desktop read 100 when the local clock read 5000, a call at local 5003 gives 103. Before
// any desktop reading it is the bare local clock.
double RemotePlatform::continuedTime() {
  std::lock_guard lock(clockMutex_);
  if (!lastSeen_) return localNow();
  return lastSeen_->first + (localNow() - lastSeen_->second);
}

double RemotePlatform::now() {
  auto asked = ask<operation::Now>();
  if (!asked.ok()) return continuedTime();
  sawDesktopTime(asked.value);
  return asked.value;
}

void RemotePlatform::wait(double seconds) {
  AXError sent = ask<operation::Wait>(seconds).error;
  if (sent == kAXErrorSuccess) {
    // The desktop's clock moved by the slice at least; the next `now` reads it exactly.
    std::lock_guard lock(clockMutex_);
    // After a reading of 100, wait(0.14) records 100.14. The max keeps a negative wait from moving
    // the record back, and without an earlier reading there is nothing to advance.
    if (lastSeen_) *lastSeen_ = {lastSeen_->first + std::max(seconds, 0.0), localNow()};
  } else if (sent == kAXErrorAPIDisabled || sent == kAXErrorCannotComplete) {
    // Without a desktop the slice still passes, so polling loops keep their pace.
    localSleep(seconds);
  }
}

void RemotePlatform::reapTimers() {
  // Called with timerMutex_ held: joins the timer threads that have ended.
  for (auto it = timers_.begin(); it != timers_.end();) {
    // Only threads that have set `done`, their last step, are joined, so the join is brief. Work
    // that calls runAfter from its own timer thread still has `done` false, so a thread never
    // joins itself.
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
        Writer w = request<operation::Timer>(seconds);
        // This call takes the first answer, the acknowledgement. The second stays on the
        // connection for the timer thread's receive, which is why the connection cannot be shared
        // with other requests.
        if (!connection->call(w, this)) connection.reset();  // not set: fall back
      }
    }
    if (!connection) {
      localTimers_.start(seconds, std::move(work));
      return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(timerMutex_);
    // Checked under the lock the destructor uses: a thread stored after timers_ was emptied would
    // be destroyed unjoined, which terminates the process.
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
