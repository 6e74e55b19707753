// A standard input that gives one character over and over, counting what was taken from it;
// after `limit` bytes (when given) it ends, so that a reader that does not stop still returns.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace courier {

class Endless : public std::streambuf {
 public:
  explicit Endless(char c, size_t limit = 0) : limit_(limit) { chunk_.assign(1 << 16, c); }
  size_t taken = 0;

 protected:
  int_type underflow() override {
    if (limit_ != 0 && taken >= limit_) return traits_type::eof();
    taken += chunk_.size();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    return traits_type::to_int_type(chunk_.front());
  }

 private:
  size_t limit_;
  std::string chunk_;
};

}  // namespace courier
