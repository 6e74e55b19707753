/*
 * Checks the wire format and the framing beneath it. Values and records are written with a Writer
 * and read back with a Reader, and hand-made bodies check that bad counts, kinds and nesting are
 * reported. The channel tests use a socket pair to control how bytes are split and what length a
 * header claims.
 */
#include "platform/sim/wire.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <limits>

#include "platform/sim/remote.h"

namespace platform::sim {
namespace {

// The platform decoded elements belong to; it is never asked anything.
RemotePlatform owner("", "wire-test");

// Drops the 4-byte length prefix, which the Channel normally strips before a Reader sees the body.
std::string bodyOf(Writer& w) {
  return w.frame().substr(4);
}

TEST(Wire, EveryValueKindRoundTrips) {
  Element el{&owner, 501, 77};
  const Value cases[] = {
      Value{},
      Value(""),
      Value("千问 Go! \n\t\x01"),
      Value(true),
      Value(false),
      Value(0),
      Value(-25.5),
      Value(std::numeric_limits<double>::max()),
      Value(el),
      Value(Element{&owner, 0, 0}),  // the system-wide element
      Value(Element{}),              // no element
      Value(Value::List{}),
      Value(Value::List{Value(el), Value("a"), Value(Value::List{Value(1), Value{}})}),
      Value(Url{"file:///Users/a/b%20c/"}),
      Value(Point{-1.5, 2e6}),
      Value(Size{800, 600}),
      Value(ErrorSlot{kAXErrorNoValue}),
  };
  for (const auto& v : cases) {
    Writer w;
    w.value(v);
    std::string body = bodyOf(w);
    // The Reader keeps pointers into `body`, which is why the body has a name that outlives it.
    // The owner is passed in because an element's owner is not sent on the wire.
    Reader r(body, &owner);
    EXPECT_EQ(r.value(), v) << "value of kind " << v.data.index();
    EXPECT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r.atEnd());
  }
}

TEST(Wire, RecordsRoundTrip) {
  RunningApp withPath{501, "cn.trae.app", "/Applications/TRAE.app", false, true};
  RunningApp without{7, "com.openai.codex", std::nullopt, true, false};
  std::vector<PasteboardItem> items = {
      {{{"public.utf8-plain-text", "hello"}, {kTransientType, ""}}},
      {},
      {{{"public.png", std::string("\0\xff\x80", 3)}}},
  };
  Writer w;
  w.app(withPath).app(without).items(items).texts({"AXRole", "", "AXChildren"});
  std::string body = bodyOf(w);
  Reader r(body, &owner);
  auto a = r.app();
  auto b = r.app();
  EXPECT_EQ(a.pid, 501);
  EXPECT_EQ(a.bundleIdentifier, "cn.trae.app");
  EXPECT_EQ(a.bundlePath, withPath.bundlePath);
  EXPECT_TRUE(a.active);
  EXPECT_FALSE(a.terminated);
  EXPECT_EQ(b.bundlePath, std::nullopt);
  EXPECT_TRUE(b.terminated);
  EXPECT_EQ(r.items(), items);
  EXPECT_EQ(r.texts(), (std::vector<std::string>{"AXRole", "", "AXChildren"}));
  EXPECT_TRUE(r.ok() && r.atEnd()) << r.error();
}

// Bodies that are not values: the reader says why and never reads past the end.
TEST(Wire, MalformedValuesAreReported) {
  // Each round adds a list holding one entry. The loop runs kMaxValueDepth + 1 times, so with a
  // limit of 64 it is the 65th list, at depth 64, that is refused.
  auto deep = [] {
    std::string s;
    for (int i = 0; i <= kMaxValueDepth; ++i) s += std::string("\x05\x01\x00\x00\x00", 5);
    return s + '\0';
  };
  // Bodies containing zero bytes need explicit lengths. The text case claims 10 bytes and has 3;
  // its literal is split because a, b and c would otherwise be read as more digits of the hex
  // escape.
  struct Case {
    const char* what;
    std::string body;
    const char* error;
  } cases[] = {
      {"empty", "", "truncated"},
      {"unknown kind", "\x63", "unknown value kind 99"},
      {"text longer than the frame",
       std::string("\x01\x0a\x00\x00\x00"
                   "abc",
                   8),
       "count 10 larger than the frame"},
      {"list count beyond the frame", std::string("\x05\xff\xff\xff\xff", 5),
       "larger than the frame"},
      {"number cut short", std::string("\x03\x00\x00", 3), "truncated"},
      {"nested too deep", deep(), "nested deeper than 64"},
  };
  for (const auto& c : cases) {
    Reader r(c.body, &owner);
    r.value();
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.what << ": " << r.error();
  }
}

// A frame of many one-byte entries decodes only within a small multiple of its size in memory,
// while a long list of real entries still decodes.
TEST(Wire, DecodingTakesBoundedMemory) {
  auto list = [](uint32_t n, const std::string& entry) {
    std::string s("\x05", 1);
    for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xff);
    for (uint32_t i = 0; i < n; ++i) s += entry;
    return s;
  };
  // 4,194,304 entries of one byte each do fit the frame, so the count passes the size check and it
  // is the memory budget that must refuse it.
  std::string body = list(4u << 20, std::string(1, '\0'));
  Reader empties(body, &owner);
  empties.value();
  EXPECT_FALSE(empties.ok());
  EXPECT_NE(empties.error().find("more memory"), std::string::npos) << empties.error();

  Writer w;
  Value::List children;
  for (uint64_t i = 1; i <= 200000; ++i) children.push_back(Element{&owner, 7, i});
  w.value(Value(children));
  std::string frame = w.frame();
  Reader r(std::string_view(frame).substr(4), &owner);
  Value v = r.value();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(v, Value(children));
}

// Frames arrive whole however the bytes are split: several in one read, one across many.
TEST(Wire, ChannelReassemblesFrames) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Channel sender(fds[0]);
  Channel receiver(fds[1]);

  Writer a, b, big;
  a.text("first");
  b.text("second");
  big.text(std::string(200 * 1024, 'x'));  // larger than one read-ahead chunk
  std::string bytes = a.frame() + b.frame() + big.frame();
  // Send the first two together, then the big one a few bytes at a time at first.
  size_t cut = a.frame().size() + b.frame().size() + 3;
  // The small frames take 13 and 14 bytes, so the cut at 30 leaves the receiver with 3 of the 4
  // header bytes of the big frame.
  ASSERT_EQ(::send(fds[0], bytes.data(), cut, 0), static_cast<ssize_t>(cut));
  // Sending from a second thread lets the receiver drain the socket; a single thread could block
  // once the socket's buffer is full.
  std::thread rest([&] {
    for (size_t at = cut; at < bytes.size();) {
      // The next 16 bytes go singly: the last header byte, the 4-byte text count and 11 letters.
      // The rest goes in sends as large as the socket takes.
      size_t n = at < cut + 16 ? 1 : bytes.size() - at;
      ssize_t sent = ::send(fds[0], bytes.data() + at, n, 0);
      if (sent <= 0) break;
      at += static_cast<size_t>(sent);
    }
  });
  for (Writer* expected : {&a, &b, &big}) {
    std::string_view body;
    ASSERT_EQ(receiver.receive(body), Channel::Received::Frame);
    // The body must be compared before the next receive, which may overwrite the buffer it points
    // into.
    EXPECT_EQ(body, bodyOf(*expected));
  }
  rest.join();
  sender.shutdown();
  std::string_view body;
  EXPECT_EQ(receiver.receive(body), Channel::Received::Closed);
}

TEST(Wire, ChannelRefusesOversizedFrames) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Channel sender(fds[0]);
  Channel receiver(fds[1]);
  uint32_t len = kMaxFrame + 1;
  char header[4] = {static_cast<char>(len), static_cast<char>(len >> 8),
                    static_cast<char>(len >> 16), static_cast<char>(len >> 24)};
  // Only the header is sent, so the refusal has to come from the length alone; a receiver that
  // waited for the body would hang here.
  ASSERT_EQ(::send(fds[0], header, 4, 0), 4);
  std::string_view body;
  EXPECT_EQ(receiver.receive(body), Channel::Received::TooLarge);
}

}  // namespace
}  // namespace platform::sim
