// The command line: exactly verb, two absolute paths and a name, taken verbatim.
#include <gtest/gtest.h>

#include "group-binder/arguments.h"
#include "group-binder/interaction_error.h"

namespace {

using binder::Arguments;
using binder::Verb;
using Args = std::vector<std::string>;

TEST(Arguments, RefusesEverythingButVerbTwoAbsolutePathsAndAName) {
  const Args refused[] = {
      {},
      {"prepare", "/Applications/WorkBuddy.app", "/Users/a/site"},
      {"prepare", "/Applications/WorkBuddy.app", "/Users/a/site", "site", "extra"},
      {"Prepare", "/Applications/WorkBuddy.app", "/Users/a/site", "site"},
      {"finish ", "/Applications/WorkBuddy.app", "/Users/a/site", "site"},
      {"open", "/Applications/WorkBuddy.app", "/Users/a/site", "site"},
      {"prepare", "Applications/WorkBuddy.app", "/Users/a/site", "site"},
      {"prepare", "/Applications/WorkBuddy.app", "site", "site"},
      {"finish", "/Applications/WorkBuddy.app", "./site", "site"},
      {"finish", "/Applications/WorkBuddy.app", "", "site"},
      {"finish", "/Applications/WorkBuddy.app", "/Users/a/site", ""},
      // Text that is not UTF-8, in any of the three.
      {"prepare", "/Applications/WorkBuddy.app", "/Users/a/site", "bad\xffname"},
      {"prepare", "/Applications/WorkBuddy.app", "/Users/a/\xe5\x88", "site"},
      {"finish",
       "/Applications/Work\xc0\xaf"
       "Buddy.app",
       "/Users/a/site", "site"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(::testing::PrintToString(args));
    try {
      binder::parseArguments(args);
      ADD_FAILURE() << "accepted";
    } catch (const binder::InteractionError& e) {
      EXPECT_EQ(e.message, "WorkBuddy 接入参数无效。");
    }
  }
}

TEST(Arguments, KeepsEveryArgumentVerbatim) {
  Arguments a = binder::parseArguments(
      {"finish", "/Apps/../WorkBuddy.app/", "/Users/a/ site /", " 设计 Design 2 "});
  EXPECT_EQ(a.verb, Verb::Finish);
  EXPECT_EQ(a.bundle, "/Apps/../WorkBuddy.app/");
  EXPECT_EQ(a.folder, "/Users/a/ site /");
  EXPECT_EQ(a.name, " 设计 Design 2 ");
  EXPECT_EQ(binder::parseArguments({"prepare", "/W.app", "/", " "}).verb, Verb::Prepare);
}

}  // namespace
