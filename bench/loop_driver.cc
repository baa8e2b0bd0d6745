// Runs one trial-division loop once, the program's or the plain one, so that
// its cost can be counted from outside: instructions counted by an emulator
// or a hardware counter at two bounds, whose difference leaves start-up out.
//   loop_driver program|straightforward reduction|fold P
// The reduction is of P/P, which tries every candidate up to P once; the
// fold is over P, P and 1, which tries every candidate up to P twice.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "arithmetic/fraction.h"
#include "arithmetic/straightforward_loops.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: loop_driver program|straightforward reduction|fold P\n");
    return 2;
  }
  const bool program = std::strcmp(argv[1], "program") == 0;
  const bool reduction = std::strcmp(argv[2], "reduction") == 0;
  const auto p = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
  if (reduction) {
    const Fraction reduced =
        program ? reduce_fraction({p, p}) : straightforward_reduce_fraction({p, p});
    return reduced.numerator == 1 ? 0 : 1;
  }
  const auto multiple = program ? least_common_multiple : straightforward_least_common_multiple;
  return multiple(multiple(p, p).value(), 1) == p ? 0 : 1;
}
