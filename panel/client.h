// The client panel-pilot serves: the pair it must match, the handle it attached to, and the key
// strokes it sends only while that client is frontmost.
#pragma once

#include <string>

#include "platform/input.h"
#include "platform/platform.h"

namespace panel {

inline constexpr double kMessagingTimeout = 0.5;
// The slice of every deadline polling of panel-pilot (platform::pollUntil).
inline constexpr double kSlice = 0.12;

// Built from the arguments before the screen is looked at.
struct ExpectedClient {
  std::string bundleIdentifier;
  std::string canonicalBundle;
};

// The running application that matched, and its application element.
struct ClientHandle {
  platform::Pid pid = 0;
  platform::Element application;
};

using platform::KeyStroke;
inline constexpr KeyStroke kColumnView{platform::kKey3, platform::kFlagCommand};
inline constexpr KeyStroke kGoToFolder{platform::kKeyG,
                                       platform::kFlagCommand | platform::kFlagShift};
inline constexpr KeyStroke kReturn{platform::kKeyReturn, 0};

// True when the client has not ended and is the frontmost application.
bool isFront(platform::Platform& desktop, const ClientHandle& client);

// Posts the key down and up at the event tap; fails the run, posting nothing, when the client
// is not frontmost.
void key(platform::Platform& desktop, const ClientHandle& client, KeyStroke stroke);

}  // namespace panel
