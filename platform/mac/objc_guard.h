// Objective-C calls of the backend (.mm files only): AppKit reports some faults by raising an
// NSException, which must not cross into the tools' C++ as a foreign exception; `guarded` runs
// the calls in an autorelease pool and turns an NSException into platform::PlatformException.
#pragma once

#include <utility>

#include "platform/mac/frameworks.h"
#include "platform/platform.h"

namespace platform::mac {

template <class Work>
auto guarded(Work&& work) -> decltype(work()) {
  @try {
    @autoreleasepool {
      return std::forward<Work>(work)();
    }
  } @catch (NSException* raised) {
    const char* reason = raised.reason.UTF8String;
    throw PlatformException(reason != nullptr ? reason : raised.name.UTF8String);
  }
}

}  // namespace platform::mac
