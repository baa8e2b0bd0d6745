// The trial-division loops written the plain way: every candidate from 2 up
// to the bound tried in turn, one hardware division for each test. Not part of
// the program: the tests check that the program's loops give the same results
// as these, and the benchmark measures both.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "arithmetic/fraction.h"

inline Fraction straightforward_reduce_fraction(Fraction fraction) {
  const std::int64_t bound = std::min(fraction.numerator, fraction.denominator);
  for (std::int64_t candidate = 2; candidate <= bound;) {
    // Values and candidate are below 2^31 here, so 32-bit division is exact.
    const auto divisor = static_cast<std::int32_t>(candidate);
    if (fraction.numerator % divisor == 0 && fraction.denominator % divisor == 0) {
      fraction.numerator /= divisor;
      fraction.denominator /= divisor;
    } else {
      ++candidate;
    }
  }
  return fraction;
}

// prime_multiplicity, here where the compiler can inline it.
inline std::int32_t straightforward_multiplicity(std::int32_t& value, std::int32_t divisor) {
  std::int32_t count = 0;
  while (value % divisor == 0) {
    value /= divisor;
    ++count;
  }
  return count;
}

inline std::optional<std::int32_t> straightforward_least_common_multiple(std::int32_t a,
                                                                         std::int32_t b) {
  if (a == 0 || b == 0) return std::nullopt;
  const std::int64_t bound = std::max(std::llabs(a), std::llabs(b));
  // The candidate 2^31 could only divide -2147483648, which is down to -1 by then.
  const std::int64_t last = std::min<std::int64_t>(bound, std::numeric_limits<std::int32_t>::max());
  std::int64_t result = 1;
  for (std::int64_t candidate = 2; candidate <= last; ++candidate) {
    const auto divisor = static_cast<std::int32_t>(candidate);
    const std::int32_t times =
        std::max(straightforward_multiplicity(a, divisor), straightforward_multiplicity(b, divisor));
    for (std::int32_t i = 0; i < times; ++i) {
      result *= divisor;
      if (result > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
  }
  return static_cast<std::int32_t>(result);
}

// The searches of the program's divisor scans, candidate by candidate: the
// smallest d in [first, last] that divides both a and b, or either of them;
// last + 1 when there is none.
inline std::int64_t straightforward_first_common_divisor(std::int32_t a, std::int32_t b,
                                                         std::int64_t first, std::int64_t last) {
  std::int64_t d = first;
  while (d <= last && (a % d != 0 || b % d != 0)) ++d;
  return d;
}

inline std::int64_t straightforward_first_divisor_of_either(std::int32_t a, std::int32_t b,
                                                            std::int64_t first, std::int64_t last) {
  std::int64_t d = first;
  while (d <= last && a % d != 0 && b % d != 0) ++d;
  return d;
}
