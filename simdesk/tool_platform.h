// The platform one tool sees of the desktop (internal to simdesk).
#pragma once

#include <map>
#include <string>

#include "simdesk/state.h"

namespace simdesk {

class ToolPlatform : public platform::Platform {
 public:
  ToolPlatform(State& state, std::string tool) : s_(state), tool_(std::move(tool)) {}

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

  bool postKey(const platform::KeyEvent& event, std::optional<Pid> pid) override;
  bool postMouse(const platform::MouseEvent& event) override;
  Point pointerLocation() override;

  int64_t pasteboardChangeCount() override;
  std::vector<platform::PasteboardItem> pasteboardItems() override;
  int64_t clearPasteboard() override;
  bool writePasteboard(const std::vector<platform::PasteboardItem>& items) override;

  int32_t checkSignature(Pid pid, const std::string& requirement) override;

  double now() override;
  void wait(double seconds) override;
  void runAfter(double seconds, std::function<void()> work) override;

 private:
  struct Target {
    App* app = nullptr;
    Node* node = nullptr;  // none: the application (or system-wide) element
  };
  // Resolves a handle; an unresponsive app answers -25204 and sets `cost`.
  AXError resolve(const Element& e, Target& t, double& cost);
  double timeoutFor(Pid pid) const;
  platform::AXResult<Value> read(const Element& e, const Target& t, const std::string& name);
  platform::AXResult<Value> readApp(const App& a, const std::string& name);
  platform::AXResult<Value> readSystemWide(const std::string& name);
  AXError writeApp(App& a, const std::string& name, const Value& value);
  AXError writeNode(const Element& e, const Target& t, const std::string& name, const Value& value);
  void act(App& a, Node& n, const std::string& action);
  Element handle(Pid pid, NodeId id) { return Element{this, pid, id}; }
  std::optional<platform::RunningApp> describe(const App& a) const;
  void pay(double cost);  // the caller's time passes while an app does not answer
  // Pays `cost` when it goes out of scope (after the request's lock is released).
  struct Paid {
    ToolPlatform& p;
    double cost;
    ~Paid() { p.pay(cost); }
  };

  // One request: the desktop lock, and the calling thread seen as using the desktop.
  struct Call {
    Guard guard;
    explicit Call(State& s) : guard(s.mutex) { s.touch(); }
  };

  State& s_;
  std::string tool_;
  double defaultTimeout_ = 6.0;
  std::map<Pid, double> timeouts_;
};

}  // namespace simdesk
