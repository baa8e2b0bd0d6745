// The divisor scans of the arithmetic, candidate by candidate, for the
// program that the benchmark measures the real one against.

#include "arithmetic/divisor_scan.h"
#include "support/straightforward_loops.h"

std::int64_t first_common_divisor(std::int32_t a, std::int32_t b, std::int64_t first,
                                  std::int64_t last) {
  return straightforward_first_common_divisor(a, b, first, last);
}

std::int64_t first_divisor_of_either(std::int32_t a, std::int32_t b, std::int64_t first,
                                     std::int64_t last) {
  return straightforward_first_divisor_of_either(a, b, first, last);
}
