// Must not compile: a pasteboard item's data is NSData, not a C string.
#include "platform/mac/frameworks.h"

bool wrongArgument(NSPasteboardItem* item) {
  return [item setData:"text" forType:[NSString stringWithUTF8String:"public.utf8-plain-text"]];
}
