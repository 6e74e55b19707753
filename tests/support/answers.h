// Checks of what a tool answered, for any record of its exit status and its two streams (a
// process's or an in-process run's).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// A success: exactly `out` on standard output (a result word and its line break, a JSON
// line), nothing on standard error.
template <class Answer>
void expectDone(const Answer& r, const std::string& out) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, "");
}

// A failure with `status` and exactly `err` on standard error, nothing on standard output.
template <class Answer>
void expectFailed(const Answer& r, int status, const std::string& err) {
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, err);
}

// A failure of a tool that answers one word: status 1 and the message on its own line.
template <class Answer>
void expectFailed(const Answer& r, const std::string& message) {
  expectFailed(r, 1, message + "\n");
}

}  // namespace testsupport
