// Must not compile: the syntax check of the macOS sources refuses a call the declarations do not
// have (here a misspelled accessibility function), as it would refuse one the SDK lacks.
#include "platform/mac/frameworks.h"

int misspelled(AXUIElementRef element) {
  CFArrayRef names = nullptr;
  return AXUIElementCopyActionNamess(element, &names);
}
