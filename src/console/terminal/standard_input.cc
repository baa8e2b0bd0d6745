// Standard input as a stream, on every platform, over the platform's own
// read_standard_input.
#include "console/terminal/terminal.h"

#include "console/terminal/input_buffer.h"

std::istream& standard_input() {
  static InputBuffer buffer(read_standard_input);
  static std::istream stream(&buffer);
  return stream;
}
