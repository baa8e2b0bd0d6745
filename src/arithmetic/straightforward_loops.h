// The trial-division loops written the plain way, one hardware division for
// each test. Not used by the program: the benchmark measures the program's
// loops against these, and the tests check that both give the same results.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "fraction.h"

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
