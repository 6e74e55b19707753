// The running client: finding it, the front check, TRAE's Agent window and the web area that
// roots every search.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "courier/queries.h"
#include "courier/request.h"
#include "platform/client.h"
#include "platform/platform.h"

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
  // The web area the start-up found: the first call of web() takes it instead of finding it
  // again, since every action reads the page before it acts.
  std::optional<Element> startArea = std::nullopt;
  // Readings kept for the next search, until it takes them or something acts: the scope's
  // subtree as namedScope read it (the scope its first entry), and the whole page as namedScope
  // or the caller that goes on to namedScope read it.
  std::optional<Reading> scopeReading = std::nullopt;
  std::optional<Reading> pageReading = std::nullopt;
  // Called before every act on the page: what was read before it no longer stands.
  void forgetReadings() {
    scopeReading.reset();
    pageReading.reset();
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

bool isAgentWindow(const Element& window);
std::optional<Element> agentWindow(const Element& application);
std::optional<Element> agentTabInIDE(const Element& application);
// TRAE only: brings the Agent window forward, switching from the IDE when needed.
void selectAgentWindow(Client& client);

std::optional<Element> web(Client& client);
std::vector<Element> page(Client& client);

// The last path component of a URL text ("" when it has none).
std::string lastPathComponent(const std::string& url);

}  // namespace courier
