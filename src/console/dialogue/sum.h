// The sum of three fractions by the common-denominator method: each fraction
// is reduced, the common denominator is the least common multiple of the
// reduced denominators, and the sum is written over it without reducing it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "arithmetic/fraction.h"

struct SumOverCommonDenominator {
  std::int32_t common_denominator;  // always positive
  std::int32_t numerator;           // exact, not reduced
};

// Why a sum cannot be shown in signed 32-bit integers.
enum class SumError {
  common_denominator_too_large,  // the least common multiple exceeds 2147483647
  numerator_out_of_range,        // the numerator of the sum leaves the 32-bit range
};

using SumOutcome = std::variant<SumOverCommonDenominator, SumError>;

// Reduces each fraction, takes the least common multiple of the reduced
// denominators (folded left to right) and the exact numerator of the sum over
// it. Partial sums may leave the 32-bit range as long as the final numerator
// fits. Every denominator must be non-zero.
SumOutcome add_over_common_denominator(std::array<Fraction, 3> fractions);

// One line of Italian, in plain ASCII, starting with "Errore: ", no line end.
std::string describe(SumError error);
