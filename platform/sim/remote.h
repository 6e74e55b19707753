// The platform of a tool process on this system: each call is one request to the simulated
// desktop served on a Unix socket (see wire.h).
//
// - Connections open lazily, on the first call that needs the desktop, and are pooled: a call
//   takes an idle connection (or opens one), so calls from several threads never interleave on
//   one socket.
// - No desktop (no socket path, nothing listening, or a refused hello): isProcessTrusted answers
//   false and every accessibility request answers kAXErrorAPIDisabled, the other services empty
//   answers, as on a machine that denied accessibility. now() and wait() then use the local
//   monotonic clock. A connection lost in the middle of a request answers
//   kAXErrorCannotComplete.
// - runAfter(s, work) sets a timer on the desktop over a connection of its own: the desktop
//   acknowledges it at once (so it counts from the desktop's now at the call) and answers again
//   when its clock passes now+s (a tool's wait or an operator's advance on the virtual clock; real
//   time in real-time mode). A client thread waiting for that answer then runs the work; the
//   desktop does not wait for the work to end. Destroying the platform cancels timers that have
//   not fired and waits for work that is running.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/local_timers.h"
#include "platform/platform.h"
#include "platform/sim/wire.h"

namespace platform::sim {

class RemotePlatform : public Platform {
 public:
  // An empty `socketPath` is a desktop that is not there.
  RemotePlatform(std::string socketPath, std::string tool);
  ~RemotePlatform() override;

  bool isProcessTrusted() override;
  AXError setMessagingTimeout(const Element& element, double seconds) override;
  AXResult<Value> copyAttribute(const Element& element, const std::string& name) override;
  AXResult<Value::List> copyAttributes(const Element& element,
                                       const std::vector<std::string>& names) override;
  AXError setAttribute(const Element& element, const std::string& name,
                       const Value& value) override;
  AXError performAction(const Element& element, const std::string& action) override;
  AXResult<std::vector<std::string>> actionNames(const Element& element) override;
  AXResult<Element> elementAtPosition(const Element& element, Point at) override;

  std::vector<RunningApp> runningApplications(const std::string& bundleIdentifier) override;
  std::optional<RunningApp> frontmostApplication() override;
  std::optional<RunningApp> application(Pid pid) override;
  bool activate(Pid pid, uint32_t options) override;
  bool unhide(Pid pid) override;
  bool yieldActivation(Pid from, Pid to) override;
  bool activateFrom(Pid pid, Pid from, uint32_t options) override;
  std::optional<std::string> openWithArguments(const std::vector<std::string>& args) override;
  std::optional<RunningApp> currentApplication() override;

  bool postKeyEvents(const std::vector<KeyEvent>& events,
                     std::optional<Pid> pid = std::nullopt) override;
  bool postMouseEvents(const std::vector<MouseEvent>& events) override;
  std::optional<Point> pointerLocation() override;

  int64_t pasteboardChangeCount() override;
  std::vector<PasteboardItem> pasteboardItems() override;
  int64_t clearPasteboard() override;
  bool writePasteboard(const std::vector<PasteboardItem>& items) override;

  int32_t checkSignature(Pid pid, const std::string& requirement) override;

  double now() override;
  void wait(double seconds) override;
  void runAfter(double seconds, std::function<void()> work) override;
  void note(Note kind, const std::string& text, int32_t code = 0) override;

  // Connections opened so far (for tests of the lazy connect).
  int connectionsOpened() const { return opened_.load(); }

 private:
  // Sends `request` and hands the answer to `read`. Answers success, or why there is no answer:
  // kAXErrorAPIDisabled (no desktop), kAXErrorCannotComplete (the desktop was lost, then or
  // before),
  // kAXErrorFailure (the desktop refused the request or its answer was malformed).
  template <class Read>
  AXError exchange(Writer& request, Read read);
  // One operation of the table (operations.h): its answer, with exchange's code as `error`.
  template <class Operation, class... Args>
  AXResult<typename Operation::Answer> ask(const Args&... args);
  std::unique_ptr<Connection> acquire();
  void release(std::unique_ptr<Connection> c);
  bool ours(const Element& e) const { return e.owner == this; }
  void reapTimers();

  struct Timer {
    std::thread thread;
    std::shared_ptr<Connection> connection;
    std::shared_ptr<std::atomic<bool>> done;
  };

  // The desktop's clock as last seen, and the local time then: once the desktop is lost the
  // clock goes on from there in local time, so deadlines taken on it still come.
  void sawDesktopTime(double desktop);
  double continuedTime();

  const std::string path_;
  const std::string tool_;
  std::atomic<int> opened_{0};
  // Set when a desktop that answered goes away: every later request fails as lost, without
  // connecting again.
  std::atomic<bool> lost_{false};
  std::mutex clockMutex_;
  std::optional<std::pair<double, double>> lastSeen_;  // desktop time, local time

  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Connection>> idle_;

  std::mutex timerMutex_;
  bool closing_ = false;
  std::vector<Timer> timers_;  // timers of the desktop
  LocalTimers localTimers_;    // timers without a desktop (destroyed first)
};

}  // namespace platform::sim
