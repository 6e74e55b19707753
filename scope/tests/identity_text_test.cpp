/*
 * Checks the parser of file identities against a table of texts, each with the pair of numbers it
 * must give, or nullopt when it must be refused.
 */
#include "scope/identity_text.h"

#include <gtest/gtest.h>

namespace scope {
namespace {

struct IdentityCase {
  const char* text;
  std::optional<FileIdentity> expected;
};

// The text is split at slashes, empty pieces are dropped and exactly two must remain, so /12//34/
// gives 12 and 34 but 12/ fails. A piece is digits after at most one sign, and a minus is accepted
// only when the value is zero. The limit is on the value, not the length: 18446744073709551615
// passes even with a zero in front.
TEST(FileIdentityText, ParsesExactlyTwoUnsigned64BitPieces) {
  const IdentityCase cases[] = {
      {"12/34", FileIdentity{12, 34}},
      {"/12//34/", FileIdentity{12, 34}},  // empty pieces vanish
      {"///12/34", FileIdentity{12, 34}},
      {"12/34/56", std::nullopt},
      {"12", std::nullopt},
      {"12/", std::nullopt},
      {"", std::nullopt},
      {"//", std::nullopt},
      {"+7/0034", FileIdentity{7, 34}},
      {"-0/5", FileIdentity{0, 5}},
      {"-000/5", FileIdentity{0, 5}},
      {"5/-0", FileIdentity{5, 0}},
      {"-1/5", std::nullopt},
      {"5/-10", std::nullopt},
      {"+/5", std::nullopt},
      {"-/5", std::nullopt},
      {"++1/5", std::nullopt},
      {"+-0/5", std::nullopt},
      {"1+/5", std::nullopt},
      {"18446744073709551615/18446744073709551615",
       FileIdentity{18446744073709551615ull, 18446744073709551615ull}},
      {"018446744073709551615/1", FileIdentity{18446744073709551615ull, 1}},
      {"18446744073709551616/1", std::nullopt},  // 2 to the power 64
      {"1/18446744073709551616", std::nullopt},
      {"99999999999999999999/1", std::nullopt},
      {" 12/34", std::nullopt},
      {"12 /34", std::nullopt},
      {"12/34\n", std::nullopt},
      {"0x12/34", std::nullopt},
      {"1e3/34", std::nullopt},
      {"\xef\xbc\x91/34", std::nullopt},  // a full-width digit one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseFileIdentity(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace scope
