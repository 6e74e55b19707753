#include "platform/standard_streams.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "platform/failure.h"

namespace platform {
namespace {

struct Tool {};

// A stream buffer that takes nothing: a closed descriptor.
struct Refusing : std::streambuf {
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// One that takes the text into its buffer and fails when it is flushed: a full device, or a
// pipe nobody reads.
struct FailingFlush : std::streambuf {
  char buffer[64];
  FailingFlush() { setp(buffer, buffer + sizeof buffer); }
  int sync() override { return -1; }
};

TEST(AnswerWord, AWordThatCannotBeWrittenFailsWithItsOwnMessage) {
  Refusing refusing;
  FailingFlush failingFlush;
  for (std::streambuf* buffer :
       {static_cast<std::streambuf*>(&refusing), static_cast<std::streambuf*>(&failingFlush)}) {
    std::ostream out(buffer);
    std::ostringstream err;
    EXPECT_EQ(answerWord<Tool>(out, err, [] { return std::string("confirmed"); }), 1);
    EXPECT_EQ(err.str(), std::string(kAnswerNotWritten) + "\n");
  }
}

TEST(AnswerWord, AWrittenWordOrAFailureAsBefore) {
  std::ostringstream out, err;
  EXPECT_EQ(answerWord<Tool>(out, err, [] { return std::string("picker"); }), 0);
  EXPECT_EQ(out.str(), "picker\n");
  EXPECT_EQ(err.str(), "");

  std::ostringstream out2, err2;
  EXPECT_EQ(answerWord<Tool>(out2, err2, []() -> std::string { Fail<Tool>{}("停了。"); }), 1);
  EXPECT_EQ(out2.str(), "");
  EXPECT_EQ(err2.str(), "停了。\n");
}

TEST(WriteAll, AnswersWhetherTheTextWasWrittenAndFlushed) {
  std::ostringstream taken;
  EXPECT_TRUE(writeAll(taken, "selected\n"));
  EXPECT_EQ(taken.str(), "selected\n");
  FailingFlush failingFlush;
  std::ostream unflushed(&failingFlush);
  EXPECT_FALSE(writeAll(unflushed, "selected\n"));
}

}  // namespace
}  // namespace platform
