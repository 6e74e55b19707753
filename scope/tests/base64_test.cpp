#include "scope/base64.h"

#include <gtest/gtest.h>

namespace scope {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00\x3e\x3f", 5), "//4APj8="},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(encodeBase64(bytes), text);
    EXPECT_EQ(decodeBase64(text), bytes) << text;
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryRemainder) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (std::size_t cut = 253; cut <= 256; ++cut) {
    const auto part = bytes.substr(0, cut);
    EXPECT_EQ(decodeBase64(encodeBase64(part)), part);
  }
}

TEST(Base64, RefusesAnythingOutsideTheStrictForm) {
  const char* refused[] = {
      "Zm9v\n",       // the newline that create prints
      "Zm9v\r\n",     //
      "Zm\n9v",       // a line break inside
      "Zm 9v",        // a space
      " Zm9v",        //
      "Zm9",          // not a multiple of four
      "Zg",           // padding left out
      "Zg=",          //
      "Z===",         // too much padding
      "====",         //
      "Zg==Zm9v",     // padding before the end
      "Zm=v",         //
      "Zm9-",         // the URL-safe alphabet is not this one
      "Zm9_",         //
      "Zm9\xc3\xa9",  // non-ASCII
  };
  for (const char* text : refused) {
    EXPECT_FALSE(decodeBase64(text).has_value()) << '"' << text << '"';
  }
  EXPECT_FALSE(decodeBase64(std::string("Zm\0v", 4)).has_value());
}

}  // namespace
}  // namespace scope
