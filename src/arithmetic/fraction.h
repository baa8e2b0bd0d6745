// The fraction record and the trial-division arithmetic on it: reduction to
// lowest terms and the least common multiple from prime multiplicities.
// Pure functions on values; no I/O and no state.
#pragma once

#include <array>
#include <cstddef>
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

// A prime and how many times it divides a value.
struct PrimePower {
  std::int32_t prime;
  std::int32_t exponent;  // at least 1
};

// A value's magnitude as a product of primes. Nine places are enough: the
// product of the first ten primes exceeds 2^31.
struct PrimeFactors {
  std::array<PrimePower, 9> powers;  // in increasing order of the primes
  std::size_t count;                 // how many of `powers` there are
};

// The primes of the magnitude of value, each with its multiplicity, found as
// least_common_multiple finds them: by the same trial division, each prime
// stripped by prime_multiplicity. 252 gives 2^2 * 3^2 * 7, -7 gives 7,
// -2147483648 gives 2^31; 1, -1 and 0 give no prime.
PrimeFactors prime_factors(std::int32_t value);
