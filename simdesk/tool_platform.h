// The platform one tool sees of the desktop (internal to simdesk).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/sim/wire.h"
#include "simdesk/state.h"

namespace simdesk {

class ToolPlatform : public platform::Platform {
 public:
  ToolPlatform(State& state, std::string tool) : s_(state), tool_(std::move(tool)) {}

  // What the tool has set on the desktop's side: its messaging time-outs.
  struct Settings {
    double defaultTimeout = 6.0;
    std::map<Pid, double> timeouts;  // per application element
  };
  const Settings& settings() const { return settings_; }
  void restore(const Settings& settings) { settings_ = settings; }

  bool isProcessTrusted() override;
  AXError setMessagingTimeout(const Element& element, double seconds) override;
  platform::AXResult<Value> copyAttribute(const Element& element, const std::string& name) override;
  platform::AXResult<Value::List> copyAttributes(const Element& element,
                                                 const std::vector<std::string>& names) override;
  AXError setAttribute(const Element& element, const std::string& name,
                       const Value& value) override;
  AXError performAction(const Element& element, const std::string& action) override;
  platform::AXResult<std::vector<std::string>> actionNames(const Element& element) override;
  platform::AXResult<Element> elementAtPosition(const Element& element, Point at) override;

  std::vector<platform::RunningApp> runningApplications(const std::string& bundleId) override;
  std::optional<platform::RunningApp> frontmostApplication() override;
  std::optional<platform::RunningApp> application(Pid pid) override;
  bool activate(Pid pid, uint32_t options) override;
  bool unhide(Pid pid) override;
  bool yieldActivation(Pid from, Pid to) override;
  bool activateFrom(Pid pid, Pid from, uint32_t options) override;
  std::optional<std::string> openWithArguments(const std::vector<std::string>& args) override;
  std::optional<platform::RunningApp> currentApplication() override;

  bool postKeyEvents(const std::vector<platform::KeyEvent>& events,
                     std::optional<Pid> pid) override;
  bool postMouseEvents(const std::vector<platform::MouseEvent>& events) override;
  std::optional<Point> pointerLocation() override;

  int64_t pasteboardChangeCount() override;
  std::vector<platform::PasteboardItem> pasteboardItems() override;
  int64_t clearPasteboard() override;
  bool writePasteboard(const std::vector<platform::PasteboardItem>& items) override;

  int32_t checkSignature(Pid pid, const std::string& requirement) override;

  double now() override;
  void wait(double seconds) override;
  void runAfter(double seconds, std::function<void()> work) override;
  void note(platform::Note kind, const std::string& text, int32_t code) override;

 private:
  // One event, one request of the log.
  bool postKeyEvent(const platform::KeyEvent& event, std::optional<Pid> pid);
  bool postMouseEvent(const platform::MouseEvent& event);

  struct Target {
    App* app = nullptr;
    Node* node = nullptr;  // none: the application (or system-wide) element
  };
  // What one request logs and costs; the request's work fills it in.
  struct Request {
    Request() = default;
    Request(Pid p, NodeId n, std::string what) : pid(p), node(n), name(std::move(what)) {}
    Pid pid = 0;
    NodeId node = 0;
    std::string name;
    int32_t code = 0;
    Value value;                                  // setAttribute: the value written
    std::vector<platform::PasteboardItem> items;  // a pasteboard write's items
    double cost = 0;             // the caller's time that passes after the answer, without the lock
    std::function<void()> then;  // what the request sets off, after it is logged
  };
  // One request: under the desktop lock, with the calling thread seen as using the desktop,
  // `work(request)` answers; the request is logged, what it sets off runs, and its cost is
  // paid once the lock is let go.
  template <class Work>
  auto serve(platform::sim::Op op, double cost, Work work);
  // An accessibility request on an element: the element is resolved first (an unresponsive
  // app costs the caller's time-out and answers -25204), and `work(target, request)` answers
  // only for an element that can answer.
  template <class Answer, class Work>
  Answer onElement(platform::sim::Op op, const Element& e, Request request, Work work);

  // Resolves a handle; an unresponsive app answers -25204 and sets `cost`.
  AXError resolve(const Element& e, Target& t, double& cost);
  double timeoutFor(Pid pid) const;
  platform::AXResult<Value> read(const Element& e, const Target& t, const std::string& name);
  platform::AXResult<Value> readApp(const App& a, const std::string& name);
  platform::AXResult<Value> readSystemWide(const std::string& name);
  AXError write(const Element& e, const Target& t, const std::string& name, const Value& value);
  void act(App& a, Node& n, const std::string& action);
  bool activateNow(Pid pid);  // with the app's activation delay and refusal
  void start(size_t index, bool background, const std::vector<std::string>& passed);
  Element handle(Pid pid, NodeId id) { return Element{this, pid, id}; }
  std::optional<platform::RunningApp> describe(const App& a) const;
  void pay(double cost);  // the caller's time passes while an app does not answer

  State& s_;
  std::string tool_;
  Settings settings_;
};

}  // namespace simdesk
