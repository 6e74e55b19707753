// The tools' side of the wire: a desktop that answers each request of a tool's platform with the
// next of the input's answers (each a u16 little-endian length, then the response body: status
// byte and payload), then closes the connection. Every platform call a tool makes is made once,
// in a fixed order, so each decoder of platform/sim/remote.cpp reads an answer of the fuzzer's
// making. What must hold: no answer is read past its end, and every element decoded belongs to
// the platform that asked, so that it goes back to the same desktop.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sim/remote.h"
#include "platform/sim/wire.h"

namespace {

using namespace platform;
using platform::sim::Channel;
using platform::sim::Writer;

// Accepts one connection at a time and answers from the script; hellos are welcomed.
class ScriptedDesktop {
 public:
  ScriptedDesktop() {
    dir_ = std::filesystem::temp_directory_path() / ("answers-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "desk.sock").string();
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    unlink(path_.c_str());
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0)
      std::abort();
    std::thread([this] { serve(); }).detach();
  }
  const std::string& path() const { return path_; }

  void script(std::deque<std::string> answers) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
  }

 private:
  void serve() {
    for (;;) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Channel channel(fd);
      std::string_view body;
      while (channel.receive(body) == Channel::Received::Frame) {
        Writer answer;
        if (!body.empty() && body[0] == static_cast<char>(platform::sim::Op::Hello)) {
          answer.u8(static_cast<uint8_t>(platform::sim::Status::Ok));
        } else {
          std::lock_guard lock(mutex_);
          if (answers_.empty()) break;
          for (char c : answers_.front()) answer.u8(static_cast<uint8_t>(c));
          answers_.pop_front();
        }
        if (!channel.send(answer)) break;
      }
    }
  }

  std::filesystem::path dir_;
  std::string path_;
  int listener_ = -1;
  std::mutex mutex_;
  std::deque<std::string> answers_;
};

std::deque<std::string> answersOf(const uint8_t* data, size_t size) {
  std::deque<std::string> answers;
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = data[at] | size_t{data[at + 1]} << 8;
    at += 2;
    const size_t take = std::min(length, size - at);
    answers.emplace_back(reinterpret_cast<const char*>(data + at), take);
    at += take;
  }
  return answers;
}

void expectOurs(const Platform& remote, const Element& e) {
  if (e.valid() && e.owner != &remote) std::abort();
}
void expectOurs(const Platform& remote, const Value& v) {
  if (auto* e = v.as<Element>()) expectOurs(remote, *e);
  if (auto* list = v.as<Value::List>())
    for (const auto& item : *list) expectOurs(remote, item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptedDesktop desktop;
  desktop.script(answersOf(data, size));
  sim::RemotePlatform remote(desktop.path(), "fuzz");
  const Element app = remote.applicationElement(501);

  remote.isProcessTrusted();
  remote.setMessagingTimeout(app, 0.5);
  auto one = remote.copyAttribute(app, "AXFocusedWindow");
  expectOurs(remote, one.value);
  const Element window = one.value.as<Element>() ? *one.value.as<Element>() : app;
  auto several = remote.copyAttributes(window, {"AXRole", "AXChildren", "AXFrame"});
  for (const auto& v : several.value) expectOurs(remote, v);
  remote.setAttribute(window, "AXValue", Value(std::string("x")));
  remote.performAction(window, "AXPress");
  remote.actionNames(window);
  expectOurs(remote, remote.elementAtPosition(app, {10, 10}).value);
  remote.runningApplications("cn.trae.app");
  remote.frontmostApplication();
  remote.application(501);
  remote.activate(501, 0);
  remote.unhide(501);
  remote.yieldActivation(501, 502);
  remote.activateFrom(501, 502, 0);
  remote.openWithArguments({"-a", "TRAE"});
  remote.currentApplication();
  remote.postKey(KeyEvent{});
  remote.postMouse(MouseEvent{});
  remote.pointerLocation();
  remote.pasteboardChangeCount();
  remote.pasteboardItems();
  remote.clearPasteboard();
  remote.writePasteboard({});
  remote.checkSignature(501, "anchor apple");
  remote.wait(0);
  remote.now();
  return 0;
}
