// The cost of reaching the simulated desktop over its socket:
// - one request (copyAttribute AXRole) against a bare Unix-socket echo of the same message sizes;
// - a depth-first walk of 4800 elements (AXRole and AXChildren of each), with its request count.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "bench/scene_tree.h"
#include "platform/sim/remote.h"
#include "platform/sim/wire.h"
#include "platform/system_calls.h"
#include "simdesk/desktop.h"
#include "simdesk/server/desktop_backend.h"
#include "simdesk/server/server.h"

namespace {

using namespace platform;
using platform::sim::Channel;
using platform::sim::Op;
using platform::sim::Writer;

// A temporary folder for a socket and bundles.
struct Dir {
  std::string path;
  Dir() {
    char templ[] = "/tmp/simdesk-bench-XXXXXX";
    path = ::mkdtemp(templ);
  }
  ~Dir() { std::filesystem::remove_all(path); }
};

// A desktop with one generated application, served on a socket.
struct ServedScene {
  Dir dir;
  simdesk::Desktop desk;
  simdesk::server::DesktopBackend backend{desk};
  simdesk::server::Server server{backend};
  std::string socket = dir.path + "/desk.sock";
  Pid pid = 0;

  explicit ServedScene(int elements) {
    if (auto e = desk.load(bench::treeScene(elements), dir.path + "/bundles")) {
      fprintf(stderr, "scene: %s\n", e->c_str());
      std::abort();
    }
    if (auto e = server.listen(socket)) {
      fprintf(stderr, "listen: %s\n", e->c_str());
      std::abort();
    }
    pid = *desk.pidOf("bench");
  }
};

// The request and response of copyAttribute AXRole on a button, as they go over the socket.
Writer roleRequest() {
  Writer w(Op::CopyAttribute);
  w.element(Element{nullptr, 501, 12}).text("AXRole");
  return w;
}
Writer roleResponse() {
  Writer w(platform::sim::Status::Ok);
  w.i32(kAXErrorSuccess).value(Value("AXButton"));
  return w;
}

void BM_SocketEcho(benchmark::State& state) {
  // The bare floor: a thread that answers each frame with a frame of the response's size.
  int fds[2];
  if (platform::sys::socketPairCloseOnExec(AF_UNIX, SOCK_STREAM, fds) < 0) std::abort();
  std::thread echo([fd = fds[1]] {
    Channel channel(fd);
    std::string_view body;
    Writer canned = roleResponse();
    while (channel.receive(body) == Channel::Received::Frame) {
      if (!channel.send(canned)) break;
    }
  });
  Channel client(fds[0]);
  Writer request = roleRequest();
  std::string_view body;
  for (auto _ : state) {
    client.send(request);
    if (client.receive(body) != Channel::Received::Frame) std::abort();
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["request_bytes"] = static_cast<double>(request.frame().size());
  state.counters["response_bytes"] = static_cast<double>(body.size() + 4);
  client.shutdown();
  echo.join();
}
BENCHMARK(BM_SocketEcho);

void BM_CopyAttributeRole(benchmark::State& state) {
  ServedScene served(3);
  sim::RemotePlatform remote(served.socket, "bench");
  Element button{&remote, served.pid, *served.desk.find("n1")};
  for (auto _ : state) {
    auto r = remote.copyAttribute(button, "AXRole");
    if (!r.ok()) std::abort();
    benchmark::DoNotOptimize(r);
    if (state.iterations() % 100000 == 0) served.desk.clearLog();  // the log grows per request
  }
}
BENCHMARK(BM_CopyAttributeRole);

// Depth-first, as the tools do: AXRole and AXChildren of every element, in two requests or one.
int walk(const Element& e, bool together) {
  const Value* children = nullptr;
  AXResult<Value> role, kids;
  AXResult<Value::List> both;
  if (together) {
    both = copyAttributes(e, {"AXRole", "AXChildren"});
    if (both.ok() && both.value.size() == 2) children = &both.value[1];
  } else {
    role = copyAttribute(e, "AXRole");
    kids = copyAttribute(e, "AXChildren");
    children = &kids.value;
  }
  int count = 1;
  if (children) {
    if (auto* list = children->as<Value::List>()) {
      for (const auto& c : *list) {
        if (auto* el = c.as<Element>()) count += walk(*el, together);
      }
    }
  }
  return count;
}

void BM_Walk4800(benchmark::State& state) {
  bool together = state.range(0) == 1;
  ServedScene served(4800);
  sim::RemotePlatform remote(served.socket, "bench");
  int elements = 0;
  int64_t requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    served.desk.clearLog();
    state.ResumeTiming();
    elements = walk(remote.applicationElement(served.pid), together);
    state.PauseTiming();
    requests = served.desk.log().requests();
    state.ResumeTiming();
  }
  if (elements != 4800) state.SkipWithError("the walk did not see 4800 elements");
  state.counters["elements"] = elements;
  state.counters["requests"] = static_cast<double>(requests);
}
BENCHMARK(BM_Walk4800)->Arg(0)->Arg(1)->ArgName("multi")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
