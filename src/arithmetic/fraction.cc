#include "arithmetic/fraction.h"

#include <algorithm>
#include <limits>

#include "arithmetic/divisor_scan.h"

namespace {

constexpr std::int64_t kLargestValue = std::numeric_limits<std::int32_t>::max();

}  // namespace

Fraction reduce_fraction(Fraction fraction) {
  // The bound is fixed on entry and may be 2147483647, so the divisor is kept
  // wider than the values: a 32-bit divisor could not step past the bound.
  const std::int64_t bound = std::min(fraction.numerator, fraction.denominator);
  std::int64_t divisor = first_common_divisor(fraction.numerator, fraction.denominator, 2, bound);
  while (divisor <= bound) {
    // The same divisor is tried again before moving on, so each shared prime
    // comes out as often as both values allow.
    fraction.numerator = static_cast<std::int32_t>(fraction.numerator / divisor);
    fraction.denominator = static_cast<std::int32_t>(fraction.denominator / divisor);
    divisor = first_common_divisor(fraction.numerator, fraction.denominator, divisor, bound);
  }
  return fraction;
}

std::int32_t prime_multiplicity(std::int32_t& value, std::int32_t divisor) {
  if (value == 0 || magnitude(divisor) < 2) return 0;
  std::int32_t count = 0;
  while (value % divisor == 0) {
    value /= divisor;
    ++count;
  }
  return count;
}

std::optional<std::int32_t> least_common_multiple(std::int32_t a, std::int32_t b) {
  if (a == 0 || b == 0) return std::nullopt;
  const std::int64_t bound = std::max(magnitude(a), magnitude(b));
  std::int64_t result = 1;
  std::int64_t divisor = first_divisor_of_either(a, b, 2, bound);
  while (divisor <= bound) {
    // A divisor that is met divides a or b, so it is at most 2^31, and 2^31
    // itself would divide only -2147483648, which loses its factors 2 at the
    // divisor 2: every divisor met fits in 32 bits.
    const auto prime = static_cast<std::int32_t>(divisor);
    const std::int32_t times = std::max(prime_multiplicity(a, prime), prime_multiplicity(b, prime));
    for (std::int32_t i = 0; i < times; ++i) {
      // Factors only grow the result, so once it leaves the range it stays out.
      result *= prime;
      if (result > kLargestValue) return std::nullopt;
    }
    divisor = first_divisor_of_either(a, b, divisor + 1, bound);
  }
  return static_cast<std::int32_t>(result);
}
