#include "platform/text.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(Trim, RemovesTheDesktopSetAndExtrasAtTheEndsOnly) {
  // U+200B is in the built-in set already, so only U+FEFF changes what is trimmed here.
  const std::u32string extra = U"\uFEFF\u200B";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\u200B word \uFEFF\n", "word"},
      {"two words", "two words"},
      {"\u3000\u00A0a\u2028", "a"},
      {"\u180Ea", "\u180Ea"},  // U+180E is not white space here
      {"", ""},
      {" \t\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in, extra), c.out) << c.in;
  // Without the extras, U+FEFF stays and U+200B (in the desktop's set) goes.
  EXPECT_EQ(trim("\uFEFFa\u200B"), "\uFEFFa");
}

TEST(ValidUtf8, TakesWellFormedTextOnly) {
  for (std::string good :
       {std::string(), std::string("corvane-site"), std::string("分组 Design 2"),
        std::string("Cafe\u0301"), std::string("\U0001F600"), std::string("a\0b", 3)})
    EXPECT_TRUE(isValidUtf8(good)) << good;
  for (std::string bad : {"bad\xffname", "\xe5\x88", "\x80", "\xc0\xaf", "\xed\xa0\x80",
                          "\xf4\x90\x80\x80", "\xe5\x88\x86\xe7\xbb"})
    EXPECT_FALSE(isValidUtf8(bad)) << ::testing::PrintToString(bad);
  // Where it stops: at the first byte of the sequence that is not whole or not well formed.
  EXPECT_EQ(firstNonUtf8("bad\xffname"), 3u);
  EXPECT_EQ(firstNonUtf8("\xe5\x88\x86\xe7\xbb"), 3u);
  EXPECT_EQ(firstNonUtf8("ab\xed\xa0\x80"), 2u);
  EXPECT_EQ(firstNonUtf8("\xe5\x88\x86"), std::nullopt);
}

TEST(Shortened, CutsLongTextAtACharacter) {
  EXPECT_EQ(shortened("abc", 3), "abc");
  EXPECT_EQ(shortened("abcd", 3), "abc…");
  EXPECT_EQ(shortened("ab分", 3), "ab…");  // 分 is three bytes: not cut inside it
}

TEST(WhiteSpace, IsExactlyTheTwentySixCodePoints) {
  int count = 0;
  // Scanning the whole code point range makes the count catch an extra member wherever it lies.
  for (char32_t c = 0; c < 0x110000; ++c) count += isWhiteSpaceOrNewline(c);
  EXPECT_EQ(count, 26);
  EXPECT_FALSE(isWhiteSpaceOrNewline(0xFEFF));
  EXPECT_TRUE(isWhiteSpaceOrNewline(0x0085));
}

TEST(SplitAtWhiteSpace, CutsAtEveryCharacterOfTheSetAndDropsEmptyPieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(splitAtWhiteSpace("  a \t\n b\u00A0\u3000c  "), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(splitAtWhiteSpace("\u5343\u95EE\u2028Go!"), (Pieces{"\u5343\u95EE", "Go!"}));
  // U+FEFF is no white space: it stays inside its piece.
  EXPECT_EQ(splitAtWhiteSpace("a\uFEFFb"), (Pieces{"a\uFEFFb"}));
  EXPECT_EQ(splitAtWhiteSpace(" \r\n "), Pieces{});
  EXPECT_EQ(splitAtWhiteSpace(""), Pieces{});
}

TEST(Nfc, ComposesDecomposedNames) {
  EXPECT_EQ(nfc("Cafe\u0301"), "Caf\u00E9");
  EXPECT_EQ(nfc("\u5343\u95EE"), "\u5343\u95EE");
}

TEST(RandomUuid, IsUpperCaseVersionFourAndDiffers) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    // No UUID becomes "", so the size assertion ends the test before u[14] is indexed.
    std::string u = randomUuid().value_or("");
    ASSERT_EQ(u.size(), 36u);
    // Index 14 opens the third group: 8 digits, a hyphen, 4 digits, a hyphen.
    EXPECT_EQ(u[14], '4');
    for (char c : u) EXPECT_TRUE(c == '-' || isdigit(c) || (c >= 'A' && c <= 'F')) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace platform
