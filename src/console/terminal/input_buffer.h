// The stream buffer behind standard_input() (terminal.h), the same on every
// platform (standard_input.cc); only the function that reads the next bytes
// is the platform's.
#pragma once

#include <ios>
#include <streambuf>

// Puts up to `capacity` bytes of standard input into `buffer` and returns how
// many: 0 at the end of the input, below 0 when reading failed. Each
// platform's source of terminal.h defines it.
long read_standard_input(char* buffer, long capacity);

// Refills from `read`, which puts up to `capacity` bytes into `buffer` and
// returns how many: 0 at the end of the input, below 0 when reading failed.
// A failed read is reported the way a stream buffer reports one, by throwing
// from underflow: the stream catches it and becomes bad(), which the reader
// of the values tells apart from the end of the input, where the stream is
// only eof().
class InputBuffer : public std::streambuf {
 public:
  using Read = long (*)(char* buffer, long capacity);

  explicit InputBuffer(Read read) : read_(read) {}

 protected:
  int_type underflow() override {
    const long count = read_(buffer_, sizeof buffer_);
    if (count < 0) throw std::ios_base::failure("reading standard input failed");
    if (count == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + count);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  Read read_;
  char buffer_[4096];
};
