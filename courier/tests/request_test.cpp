// Decoding of the request on standard input.
#include "courier/request.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "courier/step.h"
#include "courier/tests/endless_input.h"
#include "platform/text.h"

namespace courier {
namespace {

constexpr const char* kComplete =
    R"({"provider":"workbuddy","bundle":"/Applications/WorkBuddy.app","root":"/Users/a/p",)"
    R"("project":"p","projectId":"id-1","action":"verify")";

std::string request(const std::string& more) {
  return std::string(kComplete) + more + "}";
}

// The message of the Step that decoding `text` ends with ("" when it decodes).
std::string refusal(const std::string& text) {
  try {
    decodeRequest(text);
  } catch (const Step& step) {
    return step.message;
  }
  return {};
}

TEST(RequestTest, StandardInputIsReadOnlyUpToTheBound) {
  Endless brackets('[');
  std::istream in(&brackets);
  std::string message;
  try {
    readRequestText(in);
  } catch (const Step& step) {
    message = step.message;
  }
  EXPECT_NE(message.find("longer than 16 MiB"), std::string::npos) << message;
  EXPECT_LE(brackets.taken, kMostRequestBytes + (2u << 16));

  std::istringstream whole(request(""));
  EXPECT_EQ(readRequestText(whole), request(""));
}

TEST(RequestTest, NestingDeeperThanTheBoundIsRefusedBeforeDecoding) {
  auto nested = [](int depth) {
    return request(R"(,"extra":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']'));
  };
  // The request object itself is the first level.
  EXPECT_EQ(refusal(nested(kMostRequestDepth)), "");
  EXPECT_NE(refusal(nested(kMostRequestDepth + 1)).find("deeper than 64 levels"),
            std::string::npos);
  EXPECT_NE(refusal(std::string(1 << 20, '[')).find("deeper than 64 levels"), std::string::npos);
  // Brackets inside texts are no nesting.
  EXPECT_EQ(refusal(request(R"(,"title":")" + std::string(200, '[') + R"(")")), "");
}

TEST(RequestTest, BytesThatAreNotUtf8AreRefusedWithoutBeingQuoted) {
  const std::string cases[] = {
      request(R"(,"title":")" + std::string("\xFF\xFE") + R"(")"),
      std::string("{\"provider\":\"\xC3\x28\"}"),
      // A surrogate, and an overlong form of "/".
      request(R"(,"title":")" + std::string("\xED\xA0\x80") + R"(")"),
      std::string("\xC0\xAF"),
  };
  for (const std::string& bad : cases) {
    const std::string message = refusal(bad);
    EXPECT_NE(message.find("not UTF-8"), std::string::npos) << message;
    EXPECT_TRUE(platform::isValidUtf8(message)) << message;
  }
}

TEST(RequestTest, DecodesRequiredAndOptionalMembers) {
  Request r = decodeRequest(
      request(R"(,"title":"会话 1","external":"e-7","message":"brief","marker":"[m]")"));
  EXPECT_EQ(r.provider, "workbuddy");
  EXPECT_EQ(r.bundle, "/Applications/WorkBuddy.app");
  EXPECT_EQ(r.root, "/Users/a/p");
  EXPECT_EQ(r.project, "p");
  EXPECT_EQ(r.projectId, "id-1");
  EXPECT_EQ(r.action, "verify");
  EXPECT_EQ(r.title, "会话 1");
  EXPECT_EQ(r.external, "e-7");
  EXPECT_EQ(r.message, "brief");
  EXPECT_EQ(r.marker, "[m]");
}

TEST(RequestTest, NullOptionalsAreAbsentAndUnknownKeysIgnored) {
  Request r = decodeRequest(
      request(R"(,"title":null,"external":null,"message":null,"marker":null,"extra":[1,{}])"));
  EXPECT_FALSE(r.title);
  EXPECT_FALSE(r.external);
  EXPECT_FALSE(r.message);
  EXPECT_FALSE(r.marker);
}

TEST(RequestTest, NoFieldIsCheckedForForm) {
  // Emptiness and the provider's spelling are judged after decoding, not here.
  Request r = decodeRequest(
      R"({"provider":"TRAE","bundle":"","root":"","project":"","projectId":"","action":""})");
  EXPECT_EQ(r.provider, "TRAE");
  EXPECT_EQ(r.bundle, "");
}

TEST(RequestTest, RejectsWhatIsNotARequest) {
  const char* cases[] = {
      "",                        // empty input
      "   \n",                   // white space only
      "[1,2]",                   // not an object
      "\"text\"",                // not an object
      "null",                    // not an object
      R"({"provider":"trae"})",  // members missing
      "{\"provider\":\"trae\"",  // truncated
  };
  for (const char* input : cases) {
    SCOPED_TRACE(input);
    try {
      decodeRequest(input);
      ADD_FAILURE() << "decoded";
    } catch (const Step& step) {
      // A sentence for the host's developer: the program, the fault, the usage text's call;
      // never the decoder's internal tag.
      EXPECT_TRUE(step.message.starts_with("agent-courier: the request") ||
                  step.message.starts_with("agent-courier: standard input holds no request"))
          << step.message;
      EXPECT_TRUE(step.message.ends_with("(agent-courier --help)")) << step.message;
      EXPECT_EQ(step.message.find("json.exception"), std::string::npos) << step.message;
    }
  }
}

TEST(RequestTest, RejectsWrongKindsAndTrailingData) {
  const std::string cases[] = {
      request(",\"title\":5"),      // optional of another kind
      request(",\"marker\":true"),  // optional of another kind
      std::string(R"({"provider":1,"bundle":"b","root":"r","project":"p","projectId":"i",)"
                  R"("action":"a"})"),  // required of another kind
      std::string(R"({"provider":null,"bundle":"b","root":"r","project":"p","projectId":"i",)"
                  R"("action":"a"})"),  // required null
      request("") + " {}",              // trailing data
      request(",\"title\":\"\xff\"")    // not UTF-8
  };
  for (const auto& input : cases) {
    SCOPED_TRACE(input);
    EXPECT_THROW(decodeRequest(input), Step);
  }
}

TEST(RequestTest, ANumberTooLargeToHoldIsIgnoredUnderAnUnusedKey) {
  Request r = decodeRequest(request(R"(,"extra":1e999,"more":[-1E+999,"1e999"],"tiny":1e-999)"));
  EXPECT_EQ(r.action, "verify");
  // Under a member the request uses it is refused as any other number is.
  const std::string used[] = {
      request(",\"title\":1e999"),
      std::string(R"({"provider":-1e999,"bundle":"b","root":"r","project":"p","projectId":"i",)"
                  R"("action":"a"})"),
  };
  for (const auto& input : used) {
    SCOPED_TRACE(input);
    EXPECT_THROW(decodeRequest(input), Step);
  }
  // A text that only looks like such a number is kept as it is.
  EXPECT_EQ(decodeRequest(request(R"(,"title":"1e999 \"2e999\"")")).title, "1e999 \"2e999\"");
}

TEST(RequestTest, NothingButWhiteSpaceMayFollowTheObject) {
  const std::string cases[] = {
      request("") + std::string(1, '\0') + "garbage",
      request("") + std::string(1, '\0'),
      std::string(1, '\0') + request(""),
      request("") + " x",
      request(",\"extra\":1e999e5"),  // not a number, however large
      request(",\"extra\":01e999"),   // not a number, however large
  };
  for (const auto& input : cases) {
    SCOPED_TRACE(input);
    EXPECT_THROW(decodeRequest(input), Step);
  }
  EXPECT_EQ(decodeRequest(request("") + " \n\t\r ").action, "verify");
}

TEST(RequestTest, DuplicateKeysKeepTheLast) {
  Request r = decodeRequest(request(R"(,"action":"list")"));
  EXPECT_EQ(r.action, "list");
}

}  // namespace
}  // namespace courier
