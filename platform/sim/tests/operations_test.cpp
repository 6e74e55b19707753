// The bytes of every operation's request and answer, pinned: the protocol's version names these
// bytes, so a change to the table or a codec that moves one fails here. Each frame also decodes
// back to what it was made of (re-encoded, it gives the same bytes).
#include "platform/sim/operations.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/sim/codec.h"
#include "platform/sim/remote.h"

namespace platform::sim::operations_test {
namespace {

// The platform decoded elements belong to; it is never asked anything.
RemotePlatform owner("", "operations-test");

// Writes two lowercase digits per byte, high half first. The loop variable is unsigned so that a
// byte such as 0x8b gives index 8 and not a negative one.
std::string hexOf(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Drops the frame's first four bytes, so the pinned strings start at the op byte of a request or
// the status byte of an answer.
std::string bodyOf(Writer w) {
  return w.frame().substr(4);
}

// Encodes the arguments, compares the bytes, decodes them and encodes the result again. Comparing
// the second encoding rather than the decoded values means the argument types need no equality
// operator.
template <class Operation, class... Args>
void expectRequest(std::string_view hex, const Args&... args) {
  SCOPED_TRACE(std::string(Operation::name));
  std::string body = bodyOf(request<Operation>(args...));
  EXPECT_EQ(hexOf(body), hex);
  Reader r(body, &owner);
  // Reading the op byte also moves the reader to the first argument, where readArguments expects
  // to start.
  EXPECT_EQ(r.u8(), static_cast<uint8_t>(Operation::op));
  auto back = readArguments<Operation>(r);
  // A failure here leaves only this helper, so the remaining rows of the test still run.
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r.atEnd());
  // Spreads the decoded tuple back into separate arguments, in the order of the operation's row.
  auto again = std::apply([](const auto&... a) { return request<Operation>(a...); }, back);
  EXPECT_EQ(hexOf(bodyOf(std::move(again))), hex);
}

// The same round trip for answers, whose first byte is the status. The parameter type comes from
// Operation and is not deduced, which lets callers pass braced values such as {kAXErrorSuccess,
// {"AXPress"}}.
template <class Operation>
void expectAnswer(std::string_view hex, const typename Operation::Answer& a) {
  SCOPED_TRACE(std::string(Operation::name));
  std::string body = bodyOf(answer<Operation>(a));
  EXPECT_EQ(hexOf(body), hex);
  Reader r(body, &owner);
  EXPECT_EQ(r.u8(), static_cast<uint8_t>(Status::Ok));
  auto back = readAnswer<Operation>(r);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(hexOf(bodyOf(answer<Operation>(back))), hex);
}

// Encoded as 01, then f5010000 for 501 and 0700000000000000 for 7. An element without an owner
// starts with 00 instead and has zeros for both numbers.
const Element kButton{&owner, 501, 7};
// Together with kNoPath this covers a path that is present and one that is absent, with the two
// flags at the end swapped so that exchanging them would change the bytes.
const RunningApp kTrae{501, "cn.trae.app", std::string("/A/TRAE.app"), false, true};
const RunningApp kNoPath{502, "x", std::nullopt, true, false};
// The second entry's data is empty on purpose: it still crosses, as a length of four zero bytes.
const std::vector<PasteboardItem> kItems{
    {{{"public.utf8-plain-text", "hi"}, {kTransientType, ""}}}};
// One event has a key code, flags and no text, the other has text alone, so each field appears
// both filled and empty.
const std::vector<KeyEvent> kKeys{{9, true, kFlagCommand, ""}, {0, false, 0, "x"}};

TEST(Operations, RequestsKeepTheirBytes) {
  namespace op = operation;
  // Shows the basic layout: 01 is the op, 02000000 the version with its low byte first, 0d000000
  // the length 13, and the rest the 13 letters of the name.
  expectRequest<op::Hello>("01020000000d0000006167656e742d636f7572696572", uint32_t{2},
                           std::string("agent-courier"));
  expectRequest<op::IsProcessTrusted>("02");
  expectRequest<op::SetMessagingTimeout>("0301f50100000000000000000000333333333333e33f",
                                         Element{&owner, 501, 0}, 0.6);
  expectRequest<op::CopyAttribute>("0401f50100000700000000000000060000004158526f6c65", kButton,
                                   std::string("AXRole"));
  // A list is its count followed by its items: 02000000, then each name with its own length,
  // 06000000 and 0a000000.
  expectRequest<op::CopyAttributes>(
      "0501f5010000070000000000000002000000060000004158526f6c650a00000041584368696c6472656e",
      kButton, std::vector<std::string>{"AXRole", "AXChildren"});
  // A Value starts with a tag for its kind. Here 01 marks a string, followed by the length 2 and
  // the bytes 6869.
  expectRequest<op::SetAttribute>(
      "0601f5010000070000000000000007000000415856616c756501020000006869", kButton,
      std::string("AXValue"), Value("hi"));
  expectRequest<op::PerformAction>("0701f501000007000000000000000700000041585072657373", kButton,
                                   std::string("AXPress"));
  expectRequest<op::ActionNames>("0801f50100000700000000000000", kButton);
  expectRequest<op::ElementAtPosition>(
      "090100000000000000000000000000000000000025400000000000003440", Element{&owner, 0, 0},
      Point{10.5, 20});
  expectRequest<op::RunningApplications>("0a0b000000636e2e747261652e617070",
                                         std::string("cn.trae.app"));
  expectRequest<op::FrontmostApplication>("0b");
  expectRequest<op::Application>("0cf5010000", Pid{501});
  expectRequest<op::Activate>("0df501000002000000", Pid{501}, uint32_t{2});
  expectRequest<op::Unhide>("0ef5010000", Pid{501});
  // Both arguments are of type Pid, so swapping them would still compile. Different numbers,
  // f5010000 before f6010000, make the order visible.
  expectRequest<op::YieldActivation>("0ff5010000f6010000", Pid{501}, Pid{502});
  expectRequest<op::ActivateFrom>("10f5010000f601000002000000", Pid{501}, Pid{502}, uint32_t{2});
  expectRequest<op::OpenWithArguments>("1102000000020000002d61060000002f782e617070",
                                       std::vector<std::string>{"-a", "/x.app"});
  // A pid or none: the flag and the pid, 0 for none.
  expectRequest<op::PostKey>(
      "12020000000900010000100000000000000000000000000000000000000000010000007801f5010000", kKeys,
      std::optional<Pid>(501));
  expectRequest<op::PostKey>(
      "1202000000090001000010000000000000000000000000000000000000000001000000780000000000", kKeys,
      std::optional<Pid>());
  // Each event is a type byte, 05 for Moved and 01 for LeftDown, followed by x and y as eight-byte
  // doubles.
  expectRequest<op::PostMouse>(
      "130200000005000000000000000000f03f000000000000004001000000000000000000f03f0000000000000040",
      std::vector<MouseEvent>{{MouseType::Moved, {1, 2}}, {MouseType::LeftDown, {1, 2}}});
  expectRequest<op::PointerLocation>("14");
  expectRequest<op::PasteboardChangeCount>("15");
  expectRequest<op::PasteboardItems>("16");
  expectRequest<op::ClearPasteboard>("17");
  expectRequest<op::WritePasteboard>(
      "180100000002000000160000007075626c69632e757466382d706c61696e2d746578740200000068691e000000"
      "6f72672e6e737061737465626f6172642e5472616e7369656e745479706500000000",
      kItems);
  expectRequest<op::CheckSignature>("19f50100000c000000616e63686f72206170706c65", Pid{501},
                                    std::string("anchor apple"));
  expectRequest<op::Now>("1a");
  expectRequest<op::Wait>("1bec51b81e85ebc13f", 0.14);
  expectRequest<op::Timer>("1c0000000000000440", 2.5);
  expectRequest<op::CurrentApplication>("1d");
  // The kind crosses as one byte, here 04, before the text and the code.
  expectRequest<op::Note>("1e0404000000646f6e6502000000", Note::RunEnded, std::string("done"),
                          int32_t{2});
}

TEST(Operations, AnswersKeepTheirBytes) {
  namespace op = operation;
  expectAnswer<op::Hello>("0002000000", 2);
  expectAnswer<op::IsProcessTrusted>("0001", true);
  // An accessibility error travels inside a successful answer: status 00, then -25205 as 8b9dffff.
  // The status byte speaks only for the request itself.
  expectAnswer<op::PerformAction>("008b9dffff", kAXErrorAttributeUnsupported);
  expectAnswer<op::CopyAttribute>("000000000001080000004158427574746f6e",
                                  {kAXErrorSuccess, Value("AXButton")});
  // The call as a whole succeeds while one attribute fails: tag 05 opens the list, and its second
  // item is an error slot, tag 09 with the code.
  expectAnswer<op::CopyAttributes>(
      "0000000000050200000001080000004158427574746f6e098b9dffff",
      {kAXErrorSuccess, Value::List{Value("AXButton"), Value(ErrorSlot{-25205})}});
  // A failed call still sends an empty list, tag 05 with count 0, because the reader expects a
  // list whatever the code says.
  expectAnswer<op::CopyAttributes>("008e9dffff0500000000", {kAXErrorInvalidUIElement, {}});
  expectAnswer<op::ActionNames>("0000000000010000000700000041585072657373",
                                {kAXErrorSuccess, {"AXPress"}});
  expectAnswer<op::ElementAtPosition>("000000000001f50100000900000000000000",
                                      {kAXErrorSuccess, Element{&owner, 501, 9}});
  // The empty element is written out in full after the code, as a 00 flag and twelve zero bytes,
  // so the answer keeps its length.
  expectAnswer<op::ElementAtPosition>("00849dffff00000000000000000000000000",
                                      {kAXErrorNoValue, {}});
  // In the second application the missing path is a 00 flag and still an empty string after it,
  // unlike a missing application, which ends at its flag.
  expectAnswer<op::RunningApplications>(
      "0002000000f50100000b000000636e2e747261652e617070010b0000002f412f545241452e6170700001f6010000"
      "010000007800000000000100",
      {kTrae, kNoPath});
  expectAnswer<op::FrontmostApplication>(
      "0001f50100000b000000636e2e747261652e617070010b0000002f412f545241452e6170700001", kTrae);
  expectAnswer<op::CurrentApplication>("0000", std::nullopt);
  expectAnswer<op::OpenWithArguments>("000103000000776879", std::string("why"));
  expectAnswer<op::OpenWithArguments>("0000", std::nullopt);
  expectAnswer<op::PointerLocation>("0000000000000008400000000000001040", Point{3, 4});
  expectAnswer<op::PasteboardChangeCount>("000500000000000000", 5);
  expectAnswer<op::PasteboardItems>(
      "000100000002000000160000007075626c69632e757466382d706c61696e2d746578740200000068691e0000"
      "006f72672e6e737061737465626f6172642e5472616e7369656e745479706500000000",
      kItems);
  // Negative statuses cross in two's complement: -67050 is fffefa16, sent low byte first as
  // 16fafeff.
  expectAnswer<op::CheckSignature>("0016fafeff", -67050);
  expectAnswer<op::Now>("000000000000105940", 100.25);
  // An answer of type Nothing adds no bytes, so only the status is left.
  expectAnswer<op::Wait>("00", {});
  expectAnswer<op::Timer>("00", {});
  expectAnswer<op::Note>("00", {});
}

// A failed request's value never crosses: the answer holds the code and an empty value.
TEST(Operations, AFailedAnswerCarriesNoValue) {
  std::string body =
      bodyOf(answer<operation::CopyAttribute>({kAXErrorAttributeUnsupported, Value("stale")}));
  // After the status and the code comes 00, the tag of an empty Value; "stale" appears nowhere.
  EXPECT_EQ(hexOf(body), "008b9dffff00");
  body = bodyOf(answer<operation::ActionNames>({kAXErrorCannotComplete, {"AXPress"}}));
  EXPECT_EQ(hexOf(body), "008c9dffff00000000");
}

// Kinds 0 and 5 sit just outside the accepted range, next to the 4 that RunEnded encodes to in the
// request test.
TEST(Operations, ArgumentsOutsideTheirTypeAreMalformed) {
  struct Case {
    const char* what;
    // Nine bytes: one for the kind, four for an empty text's length, four for the code. The length
    // is given explicitly because a plain literal would end at its first zero byte.
    std::string body;  // after the op byte
    const char* error;
  } cases[] = {
      {"note kind 0", std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x00", 9), "no such kind"},
      {"note kind 5", std::string("\x05\x00\x00\x00\x00\x00\x00\x00\x00", 9), "no such kind"},
  };
  for (const auto& c : cases) {
    Reader r(c.body, &owner);
    (void)readArguments<operation::Note>(r);
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
  // An answer of values that is not a list.
  std::string body = bodyOf(std::move(Writer(Status::Ok).i32(0).value(Value("AXRole"))));
  Reader r(body, &owner);
  // Skips the status byte, since readAnswer starts after it. The code that follows is 0, so the
  // string in place of a list is the only thing wrong.
  r.u8();
  (void)readAnswer<operation::CopyAttributes>(r);
  EXPECT_EQ(r.error(), "a list was expected");
}

// Every byte names at most one operation, and names, once given, are unique.
TEST(Operations, NamesAreOnePerByte) {
  std::set<std::string_view> names;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int byte = 0; byte < 256; ++byte) {
    OpRow row = rowOf(static_cast<uint8_t>(byte));
    if (row.name.empty()) {
      EXPECT_EQ(opName(static_cast<uint8_t>(byte)), "#" + std::to_string(byte));
      continue;
    }
    // insert reports false for a name already in the set, which catches two bytes sharing one
    // name.
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(opName(static_cast<uint8_t>(byte)), row.name);
  }
  // The name comes from the row's text and not from the enumerator, and here the two differ.
  EXPECT_EQ(opName(static_cast<uint8_t>(Op::Timer)), "runAfter");
  EXPECT_EQ(rowOf(Op::ClearPasteboard).service, Service::Pasteboard);
  // Operator rows have no service column, so rowOf has to supply this service itself.
  EXPECT_EQ(rowOf(Op::Dump).service, Service::Operator);
}

}  // namespace
}  // namespace platform::sim::operations_test
