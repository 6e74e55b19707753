// The running client: finding it, the front check, TRAE's Agent window and the web area that
// roots every search.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "courier/queries.h"
#include "courier/request.h"
#include "platform/client.h"
#include "platform/platform.h"
#include "platform/polling.h"

namespace courier {

// The page cannot be read, or not whole: no answer may rest on it.
inline constexpr const char* kPageUnreadable = "客户端窗口未显示可操作的项目页面。";

// The client of one run, made once the client has been activated.
struct Client {
  Request request;
  platform::RunningApp app;
  platform::Platform& desktop;
  // Set just before the final send action; a failure after it may have sent the message.
  bool submitted = false;
  // The last namedScope found other projects of the same name: the name alone shows nothing.
  bool scopeHasNamesakes = false;
  // The look at the client that every search reads through, and the web area found in it.
  // The look after the start-up holds the area the start-up found.
  Look look{};
  std::optional<Element> area = std::nullopt;
  // Called before every act on the page and at every polling pass: what was read before no
  // longer stands.
  void newLook() {
    look.forget();
    area.reset();
  }

  Element application() const { return desktop.applicationElement(app.pid); }
};

// Bundle locations compare by the shared rule: standardized, then symbolic links resolved.
using platform::BundleLocation;
using platform::bundleLocation;

// The running application with this identifier whose bundle lies at `bundle`; another copy of
// the same client installed elsewhere is never taken.
std::optional<platform::RunningApp> runningClient(platform::Platform& desktop,
                                                  const std::string& bundleIdentifier,
                                                  const BundleLocation& bundle);

bool isFront(const Client& client);
// Fails with the focus message unless the client is the frontmost application; every action
// checks this before it acts.
void assertFront(const Client& client);

bool isAgentWindow(Look& look, const Element& window);
std::optional<Element> agentWindow(Look& look, const Element& application);
std::optional<Element> agentTabInIDE(Look& look, const Element& application);
// TRAE only: brings the Agent window forward, switching from the IDE when needed.
void selectAgentWindow(Client& client);

// The web area of the client's page that every search starts from: the one found in this look,
// else found afresh.
std::optional<Element> web(Client& client);

namespace waiting {
// Runs `poll` over `body` so that every pass after the first, and whatever follows a wait that
// gave up, reads through a new look.
template <class Body, class Poll>
auto freshEachPass(Client& client, Body& body, Poll&& poll) -> decltype(body()) {
  bool first = true;
  auto yielded = poll([&]() -> decltype(body()) {
    if (!std::exchange(first, false)) client.newLook();
    return body();
  });
  if (!yielded) client.newLook();
  return yielded;
}
}  // namespace waiting

// Deadline polling of the client's page (platform::pollUntil with kSlice): every pass after the
// first, and whatever follows a wait that gave up, reads through a new look, since the client
// had time to change its page.
template <class Body>
auto waitFor(Client& client, double timeout, Body&& body) -> decltype(body()) {
  return waiting::freshEachPass(client, body, [&](auto&& pass) {
    return platform::pollUntil(client.desktop, timeout, kSlice, pass);
  });
}
// The same, named for the desktop's trace.
template <class Body>
auto waitFor(Client& client, double timeout, const std::string& condition, Body&& body)
    -> decltype(body()) {
  return waiting::freshEachPass(client, body, [&](auto&& pass) {
    return platform::pollUntil(client.desktop, timeout, kSlice, condition, pass);
  });
}

// The last path component of a URL's path ("" when it has none).
std::string urlLastPathComponent(const std::string& url);

}  // namespace courier
