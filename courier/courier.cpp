#include "courier/courier.h"

#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "courier/client.h"
#include "courier/dispatch.h"
#include "courier/probe.h"
#include "courier/request.h"
#include "courier/step.h"
#include "platform/bundle.h"
#include "platform/client.h"
#include "platform/polling.h"
#include "platform/run_note.h"
#include "platform/standard_streams.h"

namespace courier {

namespace {

constexpr double kClientTimeout = 8;
constexpr double kFrontTimeout = 5;
constexpr double kPageTimeout = 8;

bool isSupported(const std::string& provider) {
  return provider == "trae" || provider == "workbuddy" || provider == "qianwen";
}

bool mayStartTrae(const Request& r, const std::string& identifier) {
  return identifier == platform::kTraeIdentifier && r.provider == "trae" &&
         (r.action == "openProject" || r.action == "prepareProject");
}

// Everything up to and including the action; the client is kept in `client` for the exit
// status.
nlohmann::json perform(platform::Platform& desktop, std::istream& in, const Actions& actions,
                       std::optional<Client>& client) {
  Request r = decodeRequest(readRequestText(in));
  if (!isSupported(r.provider)) fail("不支持此客户端。");

  const BundleLocation bundle = bundleLocation(r.bundle);
  const bool trusted = desktop.isProcessTrusted();
  const auto identifier = platform::bundleIdentifier(bundle.path);
  // One sentence for three causes: accessibility not granted, a bundle that cannot be read, or
  // one without an identifier.
  if (!trusted || !identifier) fail("请打开客户端并在系统设置中允许Corvane使用辅助功能。");

  if (!runningClient(desktop, *identifier, bundle) && mayStartTrae(r, *identifier)) {
    // The request's own text names the bundle for the starter, as the host gave it.
    if (auto error = desktop.openWithArguments({"-g", "-a", r.bundle, "--args", "--mode", "agent"}))
      fail(*error);
  }

  auto app = platform::pollUntil(desktop, kClientTimeout, kSlice,
                                 "the client running from the given bundle",
                                 [&] { return runningClient(desktop, *identifier, bundle); });
  if (!app) fail("没有找到正在运行的客户端。");
  // The probe looks at the client as it is: it is not even brought forward.
  if (r.action == "probe") {
    client.emplace(Client{std::move(r), *app, desktop});
    return probe(*client);
  }
  desktop.activate(app->pid, platform::kActivateIgnoringOtherApps);
  client.emplace(Client{std::move(r), *app, desktop});

  if (!waitFor(*client, kFrontTimeout, "the client in front", [&] { return isFront(*client); }))
    fail("客户端未在前台，请打开客户端后重试。");
  selectAgentWindow(*client);
  // The look that found the web area serves the first search: nothing has acted since.
  const auto area = waitFor(*client, kPageTimeout, "the client's web area (its project page)",
                            [&] { return web(*client); });
  if (!area) fail(kPageUnreadable);

  return dispatch(*client, actions);
}

}  // namespace

namespace {

int answer(platform::Platform& desktop, std::istream& in, std::ostream& out, std::ostream& err,
           const Actions& actions) {
  std::optional<Client> client;
  auto status = [&] { return client && client->submitted ? kFailedAfterSend : kFailed; };
  std::string line;
  try {
    line = perform(desktop, in, actions, client).dump();
  } catch (const Step& step) {
    err << step.message << std::flush;
    return status();
  } catch (const std::exception& error) {
    // The writer refuses a result it cannot encode (a text that is not UTF-8); anything else
    // that escapes an operation still ends the run with its status, so a failure after the
    // send action is never mistaken for one before it.
    err << error.what() << std::flush;
    return status();
  }
  // A result that never reached the host is no success; after the send it is status 3.
  if (platform::writeAll(out, line + "\n")) return kDone;
  err << platform::kAnswerNotWritten << std::flush;
  return status();
}

}  // namespace

int run(platform::Platform& desktop, std::istream& in, std::ostream& out, std::ostream& err) {
  return run(desktop, in, out, err, builtActions());
}

int run(platform::Platform& desktop, std::istream& in, std::ostream& out, std::ostream& err,
        const Actions& actions) {
  const std::string input = readRequestInput(in);
  return platform::noteRun(desktop, input, out, err, [&](std::ostream& o, std::ostream& e) {
    std::istringstream request(input);
    return answer(desktop, request, o, e, actions);
  });
}

}  // namespace courier
