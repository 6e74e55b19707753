// The simulated desktop's wire format: length-prefixed binary frames over a Unix stream socket.
//
// Frame:    u32 length (little-endian, of what follows), then the body.
// Request:  u8 op, then the op's arguments.
// Response: u8 status (0 ok, 1 error), then the op's answer, or a text saying what went wrong.
// A connection opens with Hello (version, tool name); the tool name selects the desktop's view
// for that tool (trust flag, messaging time-outs, the log's "who").
//
// Scalars are little-endian; texts are u32 length + bytes; a value is a u8 kind tag and its
// payload; an element is u8 valid, i32 pid, u64 id. The reader checks every bound, so a
// malformed body is reported, never read past.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/operations.h"

namespace platform::sim {

inline constexpr uint32_t kProtocolVersion = 2;
inline constexpr uint32_t kMaxFrame = 64u << 20;  // larger frames are refused, not allocated
inline constexpr int kMaxValueDepth = 64;         // nesting of lists inside values

enum class Status : uint8_t { Ok = 0, Error = 1 };

// Kind tags of values.
enum class Kind : uint8_t {
  None = 0,
  Text,
  Bool,
  Number,
  Element,
  List,
  Url,
  Point,
  Size,
  Error,
};

// Builds one frame: the length is filled in by frame(), so the whole frame goes out in one write.
class Writer {
 public:
  Writer() : buf_(4, '\0') {}
  explicit Writer(Op op) : Writer() { u8(static_cast<uint8_t>(op)); }
  explicit Writer(Status status) : Writer() { u8(static_cast<uint8_t>(status)); }

  Writer& u8(uint8_t v);
  Writer& u16(uint16_t v);
  Writer& u32(uint32_t v);
  Writer& u64(uint64_t v);
  Writer& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Writer& i64(int64_t v) { return u64(static_cast<uint64_t>(v)); }
  Writer& f64(double v);
  Writer& boolean(bool v) { return u8(v ? 1 : 0); }
  Writer& text(std::string_view s);
  Writer& texts(const std::vector<std::string>& list);
  Writer& element(const Element& e);
  Writer& point(Point p) { return f64(p.x).f64(p.y); }
  Writer& value(const Value& v);
  Writer& list(const Value::List& l);  // as a value of the list kind
  Writer& app(const RunningApp& a);
  Writer& items(const std::vector<PasteboardItem>& items);
  // A count, then per event: key code, down, flags, text / type, point.
  Writer& keyEvents(const std::vector<KeyEvent>& events);
  Writer& mouseEvents(const std::vector<MouseEvent>& events);

  // The finished frame (length prefix included).
  const std::string& frame();

 private:
  std::string buf_;
};

// Reads one body. Any read past the end, unknown tag or over-deep value marks the reader bad;
// values read after that are defaults, so callers check ok() once at the end.
class Reader {
 public:
  // Elements read are given `owner` (the platform on this side of the socket).
  Reader(std::string_view body, Platform* owner)
      : p_(body.data()),
        end_(p_ + body.size()),
        owner_(owner),
        budget_(kMemoryPerFrameByte * body.size() + kMemoryFloor) {}

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  uint64_t u64();
  int32_t i32() { return static_cast<int32_t>(u32()); }
  int64_t i64() { return static_cast<int64_t>(u64()); }
  double f64();
  bool boolean() { return u8() != 0; }
  std::string text();
  std::vector<std::string> texts();
  Element element();
  Point point();
  Value value() { return value(0); }
  RunningApp app();
  std::vector<PasteboardItem> items();
  std::vector<KeyEvent> keyEvents();
  std::vector<MouseEvent> mouseEvents();  // the type as sent, whether or not it names one

  bool ok() const { return error_.empty(); }
  bool atEnd() const { return p_ == end_; }
  // What went wrong first ("truncated", "unknown value kind 17", ...).
  const std::string& error() const { return error_; }
  void fail(std::string why);

 private:
  Value value(int depth);
  bool take(void* out, size_t n);
  // A count of items each at least `minSize` bytes long on the wire and `memorySize` bytes once
  // decoded, checked against what is left of the frame and of the memory budget.
  uint32_t count(size_t minSize, size_t memorySize);

  // What decoding a frame may allocate: a small multiple of its size, so that a frame of many
  // one-byte entries cannot make the reader take many times the frame's size in memory.
  static constexpr size_t kMemoryPerFrameByte = 10;
  static constexpr size_t kMemoryFloor = 1u << 20;

  const char* p_;
  const char* end_;
  Platform* owner_;
  size_t budget_;
  std::string error_;
};

// One end of a connection: sends whole frames and receives whole bodies, reading ahead in large
// chunks so that a small response usually costs one read.
class Channel {
 public:
  explicit Channel(int fd) : fd_(fd) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int fd() const { return fd_; }
  bool send(Writer& w);
  enum class Received { Frame, Closed, TooLarge, Failed };
  // On Frame, `body` views the body until the next receive.
  Received receive(std::string_view& body);
  // Wakes a thread blocked in receive (it sees Closed) without closing the descriptor.
  void shutdown();

 private:
  static constexpr size_t kReadChunk = 64 * 1024;
  int fd_;
  std::vector<char> buf_;
  size_t begin_ = 0, end_ = 0;  // the unread bytes of buf_
};

// Opens a stream connection to the socket at `path`; -1 when there is none.
int connectUnix(const std::string& path);

// A client connection that has said hello.
class Connection {
 public:
  // Connects and says hello as `tool`; none when there is no server at `path` or it refused.
  static std::optional<Connection> open(const std::string& path, const std::string& tool,
                                        std::string* why = nullptr);

  // Sends a request and receives its response. Answers the response's payload reader, or none
  // (with `why`) when the server answered an error or the connection failed.
  std::optional<Reader> call(Writer& request, Platform* owner, std::string* why = nullptr);
  // Receives one more response (the second answer of Timer).
  std::optional<Reader> receive(Platform* owner, std::string* why = nullptr);
  bool broken() const { return broken_; }
  Channel& channel() { return *channel_; }

  Connection(Connection&&) = default;
  Connection& operator=(Connection&&) = default;

 private:
  explicit Connection(int fd);
  std::unique_ptr<Channel> channel_;
  bool broken_ = false;
};

}  // namespace platform::sim
