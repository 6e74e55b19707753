// Must not compile: AXValueCreate takes an AXValueType, and the legacy kAXValue...Type names are
// plain UInt32 constants in the SDK, as they are in the declarations.
#include "platform/mac/frameworks.h"

AXValueRef legacyPoint() {
  CGPoint p = CGPointMake(1, 2);
  return AXValueCreate(kAXValueCGPointType, &p);
}
