#include "console/dialogue/sum.h"

#include <limits>

SumOutcome add_over_common_denominator(std::array<Fraction, 3> fractions) {
  for (Fraction& fraction : fractions) fraction = reduce_fraction(fraction);

  const auto first_two =
      least_common_multiple(fractions[0].denominator, fractions[1].denominator);
  if (!first_two) return SumError::common_denominator_too_large;
  const auto common_denominator = least_common_multiple(*first_two, fractions[2].denominator);
  if (!common_denominator) return SumError::common_denominator_too_large;

  // Exact in 64 bits: each quotient L / q is exact, and the three of them add
  // up to at most 2L + 1 in magnitude (L / 1 twice and L / L, the most that
  // three divisors of L allow), so with numerators of at most 2^31 the sum
  // stays below 2^31 * 2^32 = 2^63.
  std::int64_t numerator = 0;
  for (const Fraction& fraction : fractions) {
    numerator += std::int64_t{*common_denominator / fraction.denominator} * fraction.numerator;
  }
  if (numerator < std::numeric_limits<std::int32_t>::min() ||
      numerator > std::numeric_limits<std::int32_t>::max()) {
    return SumError::numerator_out_of_range;
  }
  return SumOverCommonDenominator{*common_denominator, static_cast<std::int32_t>(numerator)};
}

std::string describe(SumError error) {
  switch (error) {
    case SumError::common_denominator_too_large:
      return "Errore: il m.c.m. dei denominatori ridotti e' maggiore di 2147483647.";
    case SumError::numerator_out_of_range:
      return "Errore: il numeratore della somma e' fuori dall'intervallo da -2147483648 a "
             "2147483647.";
  }
  return "Errore: somma non rappresentabile.";
}
