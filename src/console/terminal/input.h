// Input read a block at a time and looked at a byte at a time, the way the
// dialogue reads the values: standard input (standard_input(), terminal.h),
// or in the tests a text of their own.
#pragma once

#include <functional>

// What peek_byte gives when there is no byte: the input ended, or reading it
// failed. Either stays: nothing is read after it.
constexpr int kEndOfInput = -1;
constexpr int kReadFailure = -2;

struct Input {
  // Puts up to `capacity` bytes into `buffer` and returns how many: 0 at the
  // end of the input, below 0 when reading failed.
  std::function<long(char* buffer, long capacity)> read;
  char buffer[4096] = {};
  long next = 0;  // the first byte read and not taken
  long end = 0;   // past the last byte read
  int stop = 0;   // kEndOfInput or kReadFailure once reading stopped
};

// The next byte, 0 to 255, which stays the next until take_byte; read when
// every byte read so far is taken. kEndOfInput or kReadFailure when there is none.
int peek_byte(Input& input);

// Takes the byte that peek_byte gave.
void take_byte(Input& input);

// Puts up to `capacity` bytes of standard input into `buffer` and returns how
// many, as Input::read does. Each platform's source of terminal.h defines it.
long read_standard_input(char* buffer, long capacity);
