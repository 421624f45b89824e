#pragma once
// A bounded input (bounded_input.h) as a std::istream, for the readers of
// binary formats that read objects of given sizes rather than lines.

#include <istream>
#include <streambuf>

#include "bounded_input.h"

class TBoundedStreamBuf : public std::streambuf {
 public:
  explicit TBoundedStreamBuf(TBoundedInput& input) : input_(input) {}

 protected:
  int_type underflow() override {
    const std::size_t n = input_.ReadSome(buffer_, sizeof buffer_);
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  TBoundedInput& input_;
  char buffer_[65536];
};
