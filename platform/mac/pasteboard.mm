// The general pasteboard, on AppKit's NSPasteboard: every item with every type and its data.
#include "platform/mac/mac_platform.h"
#include "platform/mac/objc_guard.h"

namespace platform::mac {

int64_t MacPlatform::pasteboardChangeCount() {
  return guarded([&]() -> int64_t {
    return static_cast<int64_t>([NSPasteboard generalPasteboard].changeCount);
  });
}

std::vector<PasteboardItem> MacPlatform::pasteboardItems() {
  return guarded([&]() -> std::vector<PasteboardItem> {
    std::vector<PasteboardItem> items;
    NSArray<NSPasteboardItem*>* found = [NSPasteboard generalPasteboard].pasteboardItems;
    for (NSUInteger i = 0; i < found.count; ++i) {
      PasteboardItem item;
      NSArray<NSPasteboardType>* types = found[i].types;
      for (NSUInteger k = 0; k < types.count; ++k) {
        // A type whose data cannot be read (a promise its owner no longer keeps) is left out:
        // written back empty, it would stand for data the user never copied.
        NSData* data = [found[i] dataForType:types[k]];
        const char* type = types[k].UTF8String;
        if (data == nil || type == nullptr) continue;
        item.entries.emplace_back(type, std::string(static_cast<const char*>(data.bytes),
                                                    static_cast<size_t>(data.length)));
      }
      items.push_back(std::move(item));
    }
    return items;
  });
}

int64_t MacPlatform::clearPasteboard() {
  return guarded([&]() -> int64_t {
    return static_cast<int64_t>([[NSPasteboard generalPasteboard] clearContents]);
  });
}

// Adds the items as they are; callers clear first (clearPasteboard), as the pasteboard asks
// before a write, so the change count moves once per borrow, at the clear.
bool MacPlatform::writePasteboard(const std::vector<PasteboardItem>& items) {
  return guarded([&]() -> bool {
    NSMutableArray<NSPasteboardItem*>* objects = [NSMutableArray array];
    for (const PasteboardItem& item : items) {
      NSPasteboardItem* made = [[NSPasteboardItem alloc] init];
      for (const auto& [type, bytes] : item.entries) {
        NSString* name = [NSString stringWithUTF8String:type.c_str()];
        NSData* data = [NSData dataWithBytes:bytes.data() length:bytes.size()];
        if (name == nil || ![made setData:data forType:name]) return false;
      }
      [objects addObject:made];
    }
    return [[NSPasteboard generalPasteboard] writeObjects:objects];
  });
}

}  // namespace platform::mac
