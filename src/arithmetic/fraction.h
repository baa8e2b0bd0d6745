// The fraction record and the trial-division arithmetic on it: reduction to
// lowest terms and the least common multiple from prime multiplicities.
// Pure functions on values; no I/O and no state.
#pragma once

#include <cstdint>
#include <optional>

// A numerator over a denominator. Any pair may stand here, zero and negative
// values included; the functions below say what they do with each.
struct Fraction {
  std::int32_t numerator;    // as entered, or as reduced
  std::int32_t denominator;  // as entered, or as reduced
};

// Divides numerator and denominator by every divisor from 2 up to the smaller
// of the two (taken on entry) that still divides both. When both are at least
// 2 the result is in lowest terms; when either is below 2 (zero and negative
// values included) the fraction comes back unchanged.
Fraction reduce_fraction(Fraction fraction);

// Divides value by divisor for as long as the remainder is zero, leaves the
// last quotient in value and returns how many divisions were made. A negative
// value is stripped like its magnitude and stays negative (-12 by 2 gives 2
// and leaves -3). A zero value, and a divisor of magnitude below 2, divide
// without end: for them it returns 0 and leaves value as it was.
std::int32_t prime_multiplicity(std::int32_t& value, std::int32_t divisor);

// The least common multiple of the magnitudes of a and b, found by trying
// every divisor from 2 up to the larger magnitude and multiplying in each
// prime at the larger of its two multiplicities: 4 and 6 give 12, -7 and 3
// give 21, 1 and 1 give 1. Empty when a or b is zero, or when the result does
// not fit in a signed 32-bit integer (65536 and 65535).
std::optional<std::int32_t> least_common_multiple(std::int32_t a, std::int32_t b);
