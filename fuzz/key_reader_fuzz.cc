// Drives the key reader the way the key wait does, with any bytes and any
// pauses between them, and checks every step: a key's code is a signed 8-bit
// value, a wait is either the sequence pause or without limit, and a pause
// that has run out never asks to wait for it again.
//
// The first byte of the input chooses, bit by bit, after which of the next
// eight bytes the pause runs out (then again for the eight after them), so
// the fuzzer explores bytes that arrive together and bytes that come late.

#include <cstdlib>

#include "console/keys/key_reader_steps.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_step(const KeyStep& step) {
  switch (step.kind) {
    case KeyStep::Kind::key: check(step.code >= -128 && step.code <= 127); break;
    case KeyStep::Kind::more: check(step.wait_ms == -1 || step.wait_ms == kEscapePauseMs || step.wait_ms == kSequencePauseMs); break;
    case KeyStep::Kind::skipped: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned pauses = data[0];
  KeyReader reader;
  KeyStep step{KeyStep::Kind::more, 0, -1};
  for (std::size_t i = 1; i < size; ++i) {
    step = feed_byte(reader, data[i]);
    check_step(step);
    const bool pause_here = ((pauses >> ((i - 1) % 8)) & 1u) != 0;
    if (pause_here && step.kind == KeyStep::Kind::more && step.wait_ms >= 0) {
      step = pause_ran_out(reader);
      check_step(step);
      check(step.kind != KeyStep::Kind::more || step.wait_ms == -1);
    }
  }
  return 0;
}
