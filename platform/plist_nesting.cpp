#include "platform/plist_nesting.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The depth of XML elements, by tags alone: every open tag that is not closed on the spot counts
// a level, a closing tag ends one; comments, CDATA, declarations and processing instructions
// are passed over. A plist's element depth is at least its containers' depth.
bool xmlNestsWithin(std::string_view text, int most) {
  int depth = 0;
  size_t i = 0;
  auto skipPast = [&](std::string_view end) {
    const size_t at = text.find(end, i);
    i = at == std::string_view::npos ? text.size() : at + end.size();
  };
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i += 4;
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i += 9;
      skipPast("]]>");
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      i += 2;
      skipPast(">");
    } else if (rest.starts_with("</")) {
      i += 2;
      skipPast(">");
      if (depth > 0) --depth;
    } else {
      const size_t end = text.find('>', i);
      if (end == std::string_view::npos) return true;  // an unfinished tag opens nothing
      if (text[end - 1] != '/' && ++depth > most) return false;
      i = end + 1;
    }
  }
  return true;
}

// A binary property list ("bplist00"): a trailer at the end names the offset table, the top
// object and the sizes of offsets and references; containers hold references (object numbers).
class BinaryList {
 public:
  explicit BinaryList(std::string_view bytes) : bytes_(bytes) {}

  bool nestsWithin(int most, long references) {
    constexpr size_t kTrailer = 32;
    if (bytes_.size() < 8 + kTrailer) return false;
    const size_t trailer = bytes_.size() - kTrailer;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    objects_ = number(trailer + 8, 8);
    const uint64_t top = number(trailer + 16, 8);
    table_ = number(trailer + 24, 8);
    end_ = trailer;
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    if (objects_ == 0 || top >= objects_ || table_ >= end_) return false;
    if (objects_ > (end_ - table_) / offsetSize_) return false;

    std::vector<std::pair<uint64_t, int>> pending{{top, 1}};
    long used = 0;
    while (!pending.empty()) {
      const auto [object, depth] = pending.back();
      pending.pop_back();
      if (depth > most) return false;
      const size_t before = pending.size();
      if (!addChildren(object, depth + 1, pending)) return false;
      used += static_cast<long>(pending.size() - before);
      if (used > references) return false;
    }
    return true;
  }

 private:
  unsigned byteAt(size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  // A big-endian unsigned number of `size` bytes at `at`; the caller has checked the bounds.
  uint64_t number(size_t at, unsigned size) const {
    uint64_t value = 0;
    for (unsigned k = 0; k < size; ++k) value = value << 8 | byteAt(at + k);
    return value;
  }

  // Adds the objects a container refers to (none for any other object), at `depth`; false when
  // the object's bytes do not fit in the list.
  bool addChildren(uint64_t object, int depth,
                   std::vector<std::pair<uint64_t, int>>& pending) const {
    if (object >= objects_) return false;
    const uint64_t at = number(table_ + object * offsetSize_, offsetSize_);
    if (at < 8 || at >= end_) return false;
    const unsigned marker = byteAt(at);
    const unsigned kind = marker >> 4;
    // 0xA array, 0xB ordered set, 0xC set, 0xD dictionary (keys, then values).
    if (kind < 0xA || kind > 0xD) return true;
    uint64_t count = marker & 0xF;
    uint64_t refs = at + 1;
    if (count == 0xF) {  // the count follows as an integer object
      if (refs >= end_ || byteAt(refs) >> 4 != 0x1) return false;
      const unsigned size = 1u << (byteAt(refs) & 0xF);
      if (size > 8 || refs + 1 + size > end_) return false;
      count = number(refs + 1, size);
      refs += 1 + size;
    }
    if (kind == 0xD) {
      if (count > UINT64_MAX / 2) return false;
      count *= 2;
    }
    if (count > (end_ - refs) / refSize_) return false;
    for (uint64_t k = 0; k < count; ++k)
      pending.emplace_back(number(refs + k * refSize_, refSize_), depth);
    return true;
  }

  std::string_view bytes_;
  unsigned offsetSize_ = 0;
  unsigned refSize_ = 0;
  uint64_t objects_ = 0;
  uint64_t table_ = 0;
  uint64_t end_ = 0;
};

}  // namespace

bool nestsWithin(std::string_view bytes, int most, long references) {
  if (bytes.starts_with("bplist")) return BinaryList(bytes).nestsWithin(most, references);
  return xmlNestsWithin(bytes, most);
}

}  // namespace platform
