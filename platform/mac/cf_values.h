// CoreFoundation objects to and from the tagged form (tagged.h), one kind to one kind.
#pragma once

#include <functional>

#include "platform/mac/frameworks.h"
#include "platform/mac/tagged.h"

namespace platform::mac {

// The tagged form of a value the desktop handed over; `handleOf` gives an element its handle.
// A null value or a kind outside the mapping is Unsupported.
Tagged taggedFromCF(CFTypeRef value, const std::function<Element(AXUIElementRef)>& handleOf);

// A new CoreFoundation object for a tagged value (the caller releases it), null when it cannot
// be made (an element `acquire` does not know). `acquire` answers an element with a reference
// for the caller.
CFTypeRef cfFromTagged(const Tagged& value,
                       const std::function<AXUIElementRef(const Element&)>& acquire);

// UTF-8 to and from CFString. cfString answers a new string (the caller releases it) or null for
// text that is not UTF-8.
CFStringRef cfString(const std::string& text);
std::string utf8(CFStringRef text);

}  // namespace platform::mac
