#include "platform/sim/wire.h"

#include "platform/sim/codec.h"

#include "platform/system_calls.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::sim {

namespace {

// Shifting rather than copying memory gives the same bytes on any host: the 16-bit value 0x0102
// becomes 02 01.
template <class T>
void putLittle(std::string& buf, T v) {
  char bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  buf.append(bytes, sizeof(T));
}

// Each byte is widened to T before the shift, since shifting a plain int by up to 56 bits would be
// undefined. Unsigned input keeps bytes from 0x80 up from being sign-extended.
template <class T>
T getLittle(const unsigned char* p) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(p[i]) << (8 * i);
  return v;
}

}  // namespace

OpRow rowOf(uint8_t op) {
  switch (static_cast<Op>(op)) {
#define PLATFORM_SIM_ROW(op_, byte, name, role, service, ...) \
  case Op::op_:                                               \
    return {name, Role::role, Service::service};
#define PLATFORM_SIM_OPERATOR_ROW(op_, byte, name) \
  case Op::op_:                                    \
    return {name, Role::Untracked, Service::Operator};
    PLATFORM_SIM_CONNECTION_OPERATIONS(PLATFORM_SIM_ROW)
    PLATFORM_SIM_OPERATIONS(PLATFORM_SIM_ROW)
    PLATFORM_SIM_OPERATOR_REQUESTS(PLATFORM_SIM_OPERATOR_ROW)
#undef PLATFORM_SIM_OPERATOR_ROW
#undef PLATFORM_SIM_ROW
  }
  return {};
}

std::string opName(uint8_t op) {
  OpRow row = rowOf(op);
  if (row.name.empty()) return "#" + std::to_string(op);
  return std::string(row.name);
}

// --- Writer

Writer& Writer::u8(uint8_t v) {
  buf_.push_back(static_cast<char>(v));
  return *this;
}
Writer& Writer::u16(uint16_t v) {
  putLittle(buf_, v);
  return *this;
}
Writer& Writer::u32(uint32_t v) {
  putLittle(buf_, v);
  return *this;
}
Writer& Writer::u64(uint64_t v) {
  putLittle(buf_, v);
  return *this;
}
Writer& Writer::f64(double v) {
  // The bit pattern is sent rather than a decimal form, so the double comes back exactly.
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return u64(bits);
}
Writer& Writer::text(std::string_view s) {
  u32(static_cast<uint32_t>(s.size()));
  buf_.append(s);
  return *this;
}
Writer& Writer::texts(const std::vector<std::string>& list) {
  u32(static_cast<uint32_t>(list.size()));
  for (const auto& s : list) text(s);
  return *this;
}
Writer& Writer::element(const Element& e) {
  // Pid and id are written even for an invalid element, so the reader can step over a fixed
  // layout. The owner stays local and is supplied by the reading side.
  return boolean(e.valid()).i32(e.pid).u64(e.id);
}

Writer& Writer::value(const Value& v) {
  struct Visit {
    Writer& w;
    void operator()(const std::monostate&) { w.u8(static_cast<uint8_t>(Kind::None)); }
    void operator()(const std::string& s) { w.u8(static_cast<uint8_t>(Kind::Text)).text(s); }
    void operator()(bool b) { w.u8(static_cast<uint8_t>(Kind::Bool)).boolean(b); }
    void operator()(double d) { w.u8(static_cast<uint8_t>(Kind::Number)).f64(d); }
    void operator()(const Element& e) { w.u8(static_cast<uint8_t>(Kind::Element)).element(e); }
    void operator()(const Value::List& l) { w.list(l); }
    void operator()(const Url& u) { w.u8(static_cast<uint8_t>(Kind::Url)).text(u.text); }
    void operator()(const Point& p) { w.u8(static_cast<uint8_t>(Kind::Point)).point(p); }
    void operator()(const Size& s) {
      w.u8(static_cast<uint8_t>(Kind::Size)).f64(s.width).f64(s.height);
    }
    void operator()(const ErrorSlot& e) { w.u8(static_cast<uint8_t>(Kind::Error)).i32(e.code); }
  };
  std::visit(Visit{*this}, v.data);
  return *this;
}

Writer& Writer::list(const Value::List& l) {
  u8(static_cast<uint8_t>(Kind::List)).u32(static_cast<uint32_t>(l.size()));
  for (const auto& item : l) value(item);
  return *this;
}

Writer& Writer::app(const RunningApp& a) {
  i32(a.pid).text(a.bundleIdentifier).boolean(a.bundlePath.has_value());
  // The path text is always present, empty when there is none; the flag before it tells a missing
  // path from an empty one.
  text(a.bundlePath.value_or(""));
  return boolean(a.terminated).boolean(a.active);
}

Writer& Writer::keyEvents(const std::vector<KeyEvent>& events) {
  u32(static_cast<uint32_t>(events.size()));
  for (const auto& e : events) u16(e.keyCode).boolean(e.down).u64(e.flags).text(e.text);
  return *this;
}

Writer& Writer::mouseEvents(const std::vector<MouseEvent>& events) {
  u32(static_cast<uint32_t>(events.size()));
  for (const auto& e : events) i32(static_cast<int32_t>(e.type)).point(e.at);
  return *this;
}

Writer& Writer::items(const std::vector<PasteboardItem>& items) {
  u32(static_cast<uint32_t>(items.size()));
  for (const auto& item : items) {
    u32(static_cast<uint32_t>(item.entries.size()));
    for (const auto& [type, data] : item.entries) text(type).text(data);
  }
  return *this;
}

const std::string& Writer::frame() {
  // The length leaves out its own 4 bytes: a body holding just a three-letter text is 4 + 3 bytes,
  // giving the header 07 00 00 00. It is written in place, so calling this again after adding
  // fields corrects it.
  uint32_t n = static_cast<uint32_t>(buf_.size() - 4);
  for (int i = 0; i < 4; ++i) buf_[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  return buf_;
}

// --- Reader

void Reader::fail(std::string why) {
  // The first error is kept, as later ones merely follow from it. Moving to the end makes later
  // reads fail as well, so callers can decode a whole record and check once.
  if (error_.empty()) error_ = std::move(why);
  p_ = end_;
}

bool Reader::take(void* out, size_t n) {
  if (!ok() || static_cast<size_t>(end_ - p_) < n) {
    fail("truncated");
    // Zeroing means a failed read yields 0 instead of uninitialized bytes.
    std::memset(out, 0, n);
    return false;
  }
  std::memcpy(out, p_, n);
  p_ += n;
  return true;
}

uint8_t Reader::u8() {
  unsigned char b[1];
  take(b, 1);
  return b[0];
}
uint16_t Reader::u16() {
  unsigned char b[2];
  take(b, 2);
  return getLittle<uint16_t>(b);
}
uint32_t Reader::u32() {
  unsigned char b[4];
  take(b, 4);
  return getLittle<uint32_t>(b);
}
uint64_t Reader::u64() {
  unsigned char b[8];
  take(b, 8);
  return getLittle<uint64_t>(b);
}
double Reader::f64() {
  uint64_t bits = u64();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Reads a list length and checks it before the caller reserves memory. `minSize` is the fewest
// bytes one entry can take in the frame, `memorySize` what it takes once decoded. Dividing avoids
// an overflowing product: with 10 bytes left and a minimum of 4, at most 2 entries fit, so a count
// of 3 fails. A failure returns 0, so callers' loops do not run.
uint32_t Reader::count(size_t minSize, size_t memorySize) {
  uint32_t n = u32();
  if (!ok()) return 0;
  if (static_cast<size_t>(end_ - p_) / minSize < n) {
    fail("count " + std::to_string(n) + " larger than the frame");
    return 0;
  }
  if (budget_ / memorySize < n) {
    fail("count " + std::to_string(n) + " takes more memory than the frame may");
    return 0;
  }
  // The budget is shared by the whole Reader, so nested lists draw on the same amount instead of
  // multiplying it. The check above keeps this from going below zero.
  budget_ -= n * memorySize;
  return n;
}

std::string Reader::text() {
  // Each byte counts against the frame and the budget; after a failure n is 0 and the text is
  // empty.
  uint32_t n = count(1, 1);
  std::string s(p_, n);
  p_ += n;
  return s;
}

std::vector<std::string> Reader::texts() {
  // An entry needs at least its own 4-byte length, even when the text is empty.
  uint32_t n = count(4, sizeof(std::string));
  std::vector<std::string> list;
  list.reserve(n);
  for (uint32_t i = 0; i < n && ok(); ++i) list.push_back(text());
  return list;
}

Element Reader::element() {
  bool valid = boolean();
  Pid pid = i32();
  uint64_t id = u64();
  // Tested only after pid and id are read, so that the next field starts in the right place.
  if (!valid) return {};
  return Element{owner_, pid, id};
}

Point Reader::point() {
  double x = f64();
  double y = f64();
  return {x, y};
}

Value Reader::value(int depth) {
  auto kind = static_cast<Kind>(u8());
  if (!ok()) return {};
  switch (kind) {
    case Kind::None:
      return {};
    case Kind::Text:
      return Value(text());
    case Kind::Bool:
      return Value(boolean());
    case Kind::Number:
      return Value(f64());
    case Kind::Element:
      return Value(element());
    case Kind::List: {
      // Bounds the recursion, and so the stack, that a body can cause. With a limit of 64, lists
      // at depths 0 to 63 are decoded and one at depth 64 fails.
      if (depth >= kMaxValueDepth) {
        fail("value nested deeper than " + std::to_string(kMaxValueDepth));
        return {};
      }
      uint32_t n = count(1, sizeof(Value));
      Value::List list;
      list.reserve(n);
      for (uint32_t i = 0; i < n && ok(); ++i) list.push_back(value(depth + 1));
      return Value(std::move(list));
    }
    case Kind::Url:
      return Value(Url{text()});
    case Kind::Point:
      return Value(point());
    case Kind::Size: {
      double w = f64();
      double h = f64();
      return Value(Size{w, h});
    }
    case Kind::Error:
      return Value(ErrorSlot{i32()});
  }
  // Reached for a byte that matches no Kind, since the known kinds return above.
  fail("unknown value kind " + std::to_string(static_cast<int>(kind)));
  return {};
}

RunningApp Reader::app() {
  RunningApp a;
  a.pid = i32();
  a.bundleIdentifier = text();
  bool hasPath = boolean();
  std::string path = text();
  if (hasPath) a.bundlePath = std::move(path);
  a.terminated = boolean();
  a.active = boolean();
  return a;
}

std::vector<PasteboardItem> Reader::items() {
  uint32_t n = count(4, sizeof(PasteboardItem));
  std::vector<PasteboardItem> items;
  items.reserve(n);
  for (uint32_t i = 0; i < n && ok(); ++i) {
    PasteboardItem item;
    // Two texts per entry, a type and its data, take at least 8 bytes for their lengths.
    uint32_t m = count(8, sizeof(std::pair<std::string, std::string>));
    for (uint32_t j = 0; j < m && ok(); ++j) {
      std::string type = text();
      std::string data = text();
      item.entries.emplace_back(std::move(type), std::move(data));
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<KeyEvent> Reader::keyEvents() {
  uint32_t n = count(2 + 1 + 8 + 4, sizeof(KeyEvent));
  std::vector<KeyEvent> events;
  events.reserve(n);
  for (uint32_t i = 0; i < n && ok(); ++i) {
    KeyEvent event;
    event.keyCode = u16();
    event.down = boolean();
    event.flags = u64();
    event.text = text();
    events.push_back(std::move(event));
  }
  return events;
}

std::vector<MouseEvent> Reader::mouseEvents() {
  uint32_t n = count(4 + 16, sizeof(MouseEvent));
  std::vector<MouseEvent> events;
  events.reserve(n);
  for (uint32_t i = 0; i < n && ok(); ++i) {
    MouseEvent event;
    event.type = static_cast<MouseType>(i32());
    event.at = point();
    events.push_back(event);
  }
  return events;
}

// --- Channel

Channel::~Channel() {
  if (fd_ >= 0) ::close(fd_);
}

// A stream socket may accept just part of the frame, so this loops until all of it is sent. After
// false the peer may hold half a frame, so the stream can't be used further; Connection marks
// itself broken.
bool Channel::send(Writer& w) {
  const std::string& f = w.frame();
  size_t done = 0;
  while (done < f.size()) {
    ssize_t n = sys::sendNoSignal(fd_, f.data() + done, f.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Unread bytes lie between begin_ and end_. A frame already buffered is returned without touching
// the socket: with frames of 13 and 14 bytes read together, the first call moves begin_ to 13 and
// the second to 27. The body stays valid until the next receive, which may move or reallocate the
// buffer.
Channel::Received Channel::receive(std::string_view& body) {
  if (begin_ == end_) begin_ = end_ = 0;
  while (true) {
    size_t avail = end_ - begin_;
    size_t need = 4;
    if (avail >= 4) {
      uint32_t len = getLittle<uint32_t>(reinterpret_cast<const unsigned char*>(&buf_[begin_]));
      // Checked before the length is used, so a header cannot make the buffer grow past the limit.
      if (len > kMaxFrame) return Received::TooLarge;
      need = 4 + static_cast<size_t>(len);
      if (avail >= need) {
        body = std::string_view(&buf_[begin_ + 4], len);
        begin_ += need;
        return Received::Frame;
      }
    }
    // Room for the whole frame (and a chunk of read-ahead) after the unread bytes.
    if (begin_ > 0) {
      // The ranges can overlap, hence memmove. Moving the partial frame to the front makes room
      // for the rest of it.
      std::memmove(buf_.data(), buf_.data() + begin_, avail);
      begin_ = 0;
      end_ = avail;
    }
    if (buf_.size() < std::max<size_t>(need, kReadChunk)) buf_.resize(std::max(need, kReadChunk));
    ssize_t n = ::recv(fd_, buf_.data() + end_, buf_.size() - end_, 0);
    if (n < 0 && errno == EINTR) continue;
    // An end in the middle of a frame is also Closed; the partial bytes are never handed out.
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return Received::Closed;
    if (n < 0) return Received::Failed;
    end_ += static_cast<size_t>(n);
  }
}

// Wakes a receive blocked in another thread. The descriptor stays open until the destructor, so
// its number cannot be reused while that thread still holds it.
void Channel::shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// --- Connection

int connectUnix(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for a terminating zero, which the zeroed address supplies.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = sys::socketCloseOnExec(AF_UNIX, SOCK_STREAM);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Holding the Channel by pointer lets a Connection be moved while the Channel and its buffer stay
// where they are.
Connection::Connection(int fd) : channel_(std::make_unique<Channel>(fd)) {}

std::optional<Connection> Connection::open(const std::string& path, const std::string& tool,
                                           std::string* why) {
  int fd = connectUnix(path);
  if (fd < 0) {
    if (why) *why = "no desktop at " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  Connection c(fd);
  Writer hello = request<operation::Hello>(kProtocolVersion, tool);
  auto answer = c.call(hello, nullptr, why);
  if (!answer) return std::nullopt;
  return c;
}

std::optional<Reader> Connection::call(Writer& request, Platform* owner, std::string* why) {
  // The desktop refuses a frame over its limit and cannot read on after it: such a request is
  // not sent, and fails alone.
  if (!broken_ && request.frame().size() > 4 + static_cast<size_t>(kMaxFrame)) {
    if (why) *why = "the request is larger than the desktop takes";
    return std::nullopt;
  }
  if (broken_ || !channel_->send(request)) {
    broken_ = true;
    if (why) *why = "the desktop closed the connection";
    return std::nullopt;
  }
  return receive(owner, why);
}

std::optional<Reader> Connection::receive(Platform* owner, std::string* why) {
  std::string_view body;
  // An empty body counts as broken too, because every answer must begin with a status byte.
  if (broken_ || channel_->receive(body) != Channel::Received::Frame || body.empty()) {
    broken_ = true;
    if (why) *why = "the desktop closed the connection";
    return std::nullopt;
  }
  Reader r(body, owner);
  auto status = static_cast<Status>(r.u8());
  // A refusal leaves broken_ unset: the whole frame was read, so the connection can carry the next
  // request. Callers tell the two apart through broken().
  if (status != Status::Ok) {
    if (why) *why = r.text();
    return std::nullopt;
  }
  return r;
}

}  // namespace platform::sim
