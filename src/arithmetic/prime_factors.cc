// In a source of its own, so that a program that never asks for it (the
// terminal's) does not carry it.
#include "arithmetic/fraction.h"

#include "arithmetic/divisor_scan.h"

PrimeFactors prime_factors(std::int32_t value) {
  PrimeFactors factors{};
  if (value == 0) return factors;
  // As in least_common_multiple, the bound is taken on entry and the scan
  // goes on from each prime with what is left of the value.
  const std::int64_t bound = magnitude(value);
  for (std::int64_t divisor = first_divisor_of_either(value, value, 2, bound); divisor <= bound;
       divisor = first_divisor_of_either(value, value, divisor + 1, bound)) {
    // A prime met divides the value, and 2^31 only as -2147483648, which is
    // stripped of its factors 2 at the divisor 2: the prime fits in 32 bits.
    const auto prime = static_cast<std::int32_t>(divisor);
    factors.powers[factors.count++] = {prime, prime_multiplicity(value, prime)};
  }
  return factors;
}
