// Names of parameterised cases that read as the case: "two switch buttons" is the case
// Cases/SelectAgentWindowFailure.Fails/TwoSwitchButtons in gtest's and ctest's lists.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testsupport {

// `text` as one identifier: its words (letters and digits) each begun in upper case, the rest
// dropped; "_" when nothing of it is left.
inline std::string caseName(std::string_view text) {
  std::string name;
  bool wordStart = true;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && std::isalnum(u)) {
      name += wordStart ? static_cast<char>(std::toupper(u)) : c;
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  return name.empty() ? "_" : name;
}

// The name generator of cases whose describing text is the member `Text`:
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...), NamedBy<&Case::name>());
template <auto Text>
struct NamedBy {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.param.*Text);
  }
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<const Case*>& info) const {
    return caseName(info.param->*Text);
  }
};

}  // namespace testsupport
