// Standard input, on every platform, over the platform's own
// read_standard_input; and how any Input is looked at.
#include "console/terminal/input.h"

#include "console/terminal/terminal.h"

int peek_byte(Input& input) {
  if (input.next == input.end && input.stop == 0) {
    const long count = input.read(input.buffer, sizeof input.buffer);
    if (count > 0) {
      input.next = 0;
      input.end = count;
    } else {
      input.stop = count == 0 ? kEndOfInput : kReadFailure;
    }
  }
  if (input.next < input.end) return static_cast<unsigned char>(input.buffer[input.next]);
  return input.stop;
}

void take_byte(Input& input) {
  if (input.next < input.end) ++input.next;
}

Input& standard_input() {
  static Input input{read_standard_input};
  return input;
}
