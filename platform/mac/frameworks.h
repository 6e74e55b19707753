// The system frameworks the macOS backend is written against. With CORVANE_SDK_DECLARATIONS the
// declarations of check/sdk.h stand in for them: that is the syntax check of these sources on
// systems without the frameworks, and nothing else.
#pragma once

#ifdef CORVANE_SDK_DECLARATIONS
#include "platform/mac/check/sdk.h"
#else
#include <ApplicationServices/ApplicationServices.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>
#include <crt_externs.h>
#ifdef __OBJC__
#import <AppKit/AppKit.h>
#endif
#endif
