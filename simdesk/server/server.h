// Serves a desktop on a Unix stream socket: one thread per connection, each connection speaking
// for the tool named in its hello. The desktop guards itself, so connections run side by side.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/wire.h"

namespace simdesk::server {

// What a server serves.
class Backend {
 public:
  virtual ~Backend() = default;
  // The platform the named tool sees; lives as long as the backend.
  virtual platform::Platform& platformFor(const std::string& tool) = 0;
  // The response to an operator request whose op byte has been read; none when `op` is not one.
  virtual std::optional<platform::sim::Writer> control(platform::sim::Op op,
                                                       platform::sim::Reader& in) = 0;
  // Real-time mode: fires what has come due. Called often by the server's pump thread.
  virtual void pump() {}
};

struct ServerOptions {
  bool realTime = false;        // run a pump thread that fires due work as real time passes
  double pumpInterval = 0.005;  // seconds between pumps in real-time mode
};

class Server {
 public:
  explicit Server(Backend& backend, ServerOptions options = {});
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Starts serving at `path`. A stale socket file there is replaced; a live server there, or a
  // file that is not a socket, is an error. Answers the error, or none.
  std::optional<std::string> listen(const std::string& path);
  // Closes the socket and every connection, waits for their threads, removes the socket file.
  void stop();
  // Blocks until an operator's stop request arrives (or stop() is called), at most `seconds`;
  // answers whether it came.
  bool waitForStopRequest(double seconds);
  const std::string& path() const { return path_; }

 private:
  struct Conn;
  struct Worker {
    std::thread thread;
    std::shared_ptr<Conn> conn;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void acceptLoop();
  void pumpLoop();
  void serve(std::shared_ptr<Conn> conn);
  // The hello of a new connection: the platform of the tool it names, or none when the hello
  // was refused (the refusal is sent).
  platform::Platform* greet(Conn& conn, platform::sim::Op op, platform::sim::Reader& in);
  // A runAfter request: answered now and when the timer fires; an error response when refused.
  std::optional<platform::sim::Writer> setTimer(const std::shared_ptr<Conn>& conn,
                                                platform::Platform& platform,
                                                platform::sim::Reader& in);
  void requestStop();
  std::optional<platform::sim::Writer> waitInSlices(platform::Platform& platform,
                                                    platform::sim::Reader& in);

  Backend& backend_;
  ServerOptions options_;
  std::string path_;
  int listenFd_ = -1;
  int wakeFd_ = -1;       // readable once stop() wrote to wakeWriteFd_: ends the accept loop
  int wakeWriteFd_ = -1;  // the same descriptor where the system has one for both ends
  std::thread acceptThread_;
  std::thread pumpThread_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool stopRequested_ = false;
  std::vector<Worker> workers_;
};

}  // namespace simdesk::server
