#include "simdesk/server/server.h"

#include "platform/system_calls.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/sim/codec.h"
#include "simdesk/server/dispatch.h"

namespace simdesk::server {

using platform::sim::Channel;
using platform::sim::Op;
using platform::sim::Reader;
using platform::sim::Status;
using platform::sim::Writer;

// One client connection. Its own thread receives and answers; timers that fire send from the
// thread that moved the desktop clock, so sending is guarded, and closing happens under the
// same guard so that a late timer never writes to a reused descriptor.
struct Server::Conn {
  std::mutex sendMutex;
  std::unique_ptr<Channel> channel;

  explicit Conn(int fd) : channel(std::make_unique<Channel>(fd)) {}
  bool send(Writer& w) {
    std::lock_guard lock(sendMutex);
    return sendLocked(w);
  }
  bool sendLocked(Writer& w) { return channel && channel->send(w); }
  void shutdown() {
    std::lock_guard lock(sendMutex);
    if (channel) channel->shutdown();
  }
  void close() {
    std::lock_guard lock(sendMutex);
    channel.reset();
  }
};

Server::Server(Backend& backend, ServerOptions options) : backend_(backend), options_(options) {}

Server::~Server() {
  stop();
}

std::optional<std::string> Server::listen(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path)
    return "socket path \"" + path + "\" is empty or too long";
  if (listenFd_ >= 0) return "already serving at " + path_;

  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return path + " exists and is not a socket";
    int probe = platform::sim::connectUnix(path);
    if (probe >= 0) {
      ::close(probe);
      return "a desktop is already served at " + path;
    }
    ::unlink(path.c_str());  // stale: its server is gone
  }

  int fd = platform::sys::socketCloseOnExec(AF_UNIX, SOCK_STREAM);
  if (fd < 0) return std::string("socket: ") + std::strerror(errno);
  std::memcpy(addr.sun_path, path.data(), path.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) < 0 ||
      ::listen(fd, 128) < 0) {
    std::string why = std::string("cannot listen at ") + path + ": " + std::strerror(errno);
    ::close(fd);
    return why;
  }
  int wake[2];
  if (platform::sys::wakeChannel(wake) < 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return std::string("wake channel: ") + std::strerror(errno);
  }
  listenFd_ = fd;
  wakeFd_ = wake[0];
  wakeWriteFd_ = wake[1];
  path_ = path;
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    stopRequested_ = false;
  }
  acceptThread_ = std::thread([this] { acceptLoop(); });
  if (options_.realTime) pumpThread_ = std::thread([this] { pumpLoop(); });
  return std::nullopt;
}

void Server::stop() {
  if (listenFd_ < 0) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  uint64_t one = 1;
  (void)!::write(wakeWriteFd_, &one, sizeof one);
  if (acceptThread_.joinable()) acceptThread_.join();
  if (pumpThread_.joinable()) pumpThread_.join();
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.conn->shutdown();
  for (auto& w : workers) {
    if (w.thread.joinable()) w.thread.join();
  }
  ::close(listenFd_);
  ::close(wakeFd_);
  if (wakeWriteFd_ != wakeFd_) ::close(wakeWriteFd_);
  listenFd_ = wakeFd_ = wakeWriteFd_ = -1;
  ::unlink(path_.c_str());
}

bool Server::waitForStopRequest(double seconds) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [this] { return stopRequested_ || stopping_; });
}

void Server::requestStop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  changed_.notify_all();
}

void Server::acceptLoop() {
  while (true) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = platform::sys::acceptCloseOnExec(listenFd_);
    if (fd < 0) continue;

    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    // Join the threads of connections that have ended.
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    Worker w;
    w.conn = std::make_shared<Conn>(fd);
    w.done = std::make_shared<std::atomic<bool>>(false);
    w.thread = std::thread([this, conn = w.conn, done = w.done] {
      serve(conn);
      done->store(true);
    });
    workers_.push_back(std::move(w));
  }
}

void Server::pumpLoop() {
  auto interval = std::chrono::duration<double>(options_.pumpInterval);
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, interval, [this] { return stopping_; })) {
    lock.unlock();
    try {
      backend_.pump();
    } catch (...) {  // a failing reaction must not end real time
    }
    lock.lock();
  }
}

namespace {

// The timer of one runAfter request: its second answer waits for the first.
struct PendingTimer {
  bool acknowledged = false;
  bool fired = false;
};

}  // namespace

std::optional<Writer> Server::waitInSlices(platform::Platform& platform, Reader& in) {
  // A real wait sleeps; in slices, so that stopping the server never waits for a long one.
  auto [seconds] = platform::sim::readArguments<platform::sim::operation::Wait>(in);
  if (auto bad = rejectMalformed(Op::Wait, in)) return bad;
  if (auto bad = refuseDelay("wait", seconds)) return bad;
  constexpr double kSlice = 0.05;
  for (double left = seconds; left > 1e-9;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    double slice = std::min(left, kSlice);
    platform.wait(slice);
    left -= slice;
  }
  return Writer(Status::Ok);
}

platform::Platform* Server::greet(Conn& conn, Op op, Reader& in) {
  // Hello first: the version, and the tool this connection speaks for.
  if (op != Op::Hello) {
    Writer w = errorResponse("the first request must be hello, not " +
                             platform::sim::opName(static_cast<uint8_t>(op)));
    conn.send(w);
    return nullptr;
  }
  auto [version, tool] = platform::sim::readArguments<platform::sim::operation::Hello>(in);
  std::optional<Writer> refusal = rejectMalformed(op, in);
  if (!refusal && version != platform::sim::kProtocolVersion) {
    refusal = errorResponse("protocol version " + std::to_string(version) +
                            " is not served (this desktop speaks " +
                            std::to_string(platform::sim::kProtocolVersion) + ")");
  }
  if (!refusal && tool.empty()) refusal = errorResponse("hello names no tool");
  if (refusal) {
    conn.send(*refusal);
    return nullptr;
  }
  platform::Platform* platform = nullptr;
  try {
    platform = &backend_.platformFor(tool);
  } catch (const std::exception& e) {
    Writer w = errorResponse(std::string("no platform for ") + tool + ": " + e.what());
    conn.send(w);
    return nullptr;
  }
  Writer w =
      platform::sim::answer<platform::sim::operation::Hello>(platform::sim::kProtocolVersion);
  conn.send(w);
  return platform;
}

std::optional<Writer> Server::setTimer(const std::shared_ptr<Conn>& conn,
                                       platform::Platform& platform, Reader& in) {
  auto [seconds] = platform::sim::readArguments<platform::sim::operation::Timer>(in);
  if (auto bad = rejectMalformed(Op::Timer, in)) return bad;
  if (auto bad = refuseDelay("timer", seconds)) return bad;
  auto pending = std::make_shared<PendingTimer>();
  std::weak_ptr<Conn> weak = conn;
  platform.runAfter(seconds, [weak, pending] {
    auto c = weak.lock();
    if (!c) return;
    std::lock_guard lock(c->sendMutex);
    pending->fired = true;
    Writer fired(Status::Ok);
    if (pending->acknowledged) c->sendLocked(fired);
  });
  std::lock_guard lock(conn->sendMutex);
  Writer ack(Status::Ok);
  conn->sendLocked(ack);
  pending->acknowledged = true;
  Writer fired(Status::Ok);
  if (pending->fired) conn->sendLocked(fired);
  return std::nullopt;
}

void Server::serve(std::shared_ptr<Conn> conn) {
  platform::Platform* platform = nullptr;  // set by hello
  std::string_view body;
  while (true) {
    auto got = conn->channel->receive(body);
    if (got == Channel::Received::TooLarge) {
      Writer w =
          errorResponse("frame larger than " + std::to_string(platform::sim::kMaxFrame) + " bytes");
      conn->send(w);
      break;
    }
    if (got != Channel::Received::Frame) break;
    if (body.empty()) {
      Writer w = errorResponse("empty frame");
      conn->send(w);
      continue;
    }

    Reader in(body, platform);
    uint8_t opByte = in.u8();
    auto op = static_cast<Op>(opByte);
    if (!platform) {
      platform = greet(*conn, op, in);
      if (!platform) break;
      continue;
    }

    std::optional<Writer> response;
    try {
      switch (op) {
        case Op::Hello:
          response = errorResponse("hello was already said on this connection");
          break;
        case Op::Stop:
          response = rejectMalformed(op, in);
          if (!response) {
            Writer w(Status::Ok);
            conn->send(w);
            requestStop();
            continue;
          }
          break;
        case Op::Wait:
          if (options_.realTime) {
            response = waitInSlices(*platform, in);
            break;
          }
          response = answerPlatformRequest(*platform, op, in);
          break;
        case Op::Timer:
          response = setTimer(conn, *platform, in);
          if (!response) continue;  // answered, and to be answered again
          break;
        default:
          response = answerPlatformRequest(*platform, op, in);
          if (!response) response = backend_.control(op, in);
          if (!response)
            response = errorResponse("unknown request " + platform::sim::opName(opByte));
      }
    } catch (const std::exception& e) {
      response = errorResponse(platform::sim::opName(opByte) + " failed: " + e.what());
    }
    if (!conn->send(*response)) break;
  }
  conn->close();
}

}  // namespace simdesk::server
