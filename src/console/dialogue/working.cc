// In a source of its own, so that a program that never shows the working
// (the terminal's) does not carry it.
#include "console/dialogue/working.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace {

// The common denominator's primes: each prime of the denominators, at the
// largest of its exponents, in increasing order.
PrimeFactors largest_powers(const Working& working) {
  PrimeFactors merged{};
  for (std::size_t d = 0; d < working.denominator_count; ++d) {
    const PrimeFactors& factors = working.denominators[d].factors;
    for (std::size_t f = 0; f < factors.count; ++f) {
      const PrimePower power = factors.powers[f];
      // Kept in increasing order: the place of the prime, or of the first larger one.
      std::size_t place = 0;
      while (place < merged.count && merged.powers[place].prime < power.prime) ++place;
      if (place < merged.count && merged.powers[place].prime == power.prime) {
        merged.powers[place].exponent = std::max(merged.powers[place].exponent, power.exponent);
        continue;
      }
      for (std::size_t i = merged.count; i > place; --i) merged.powers[i] = merged.powers[i - 1];
      merged.powers[place] = power;
      ++merged.count;
    }
  }
  return merged;
}

// The greatest common divisor of the magnitudes of a and b, not both 0.
std::int64_t greatest_common_divisor(std::int64_t a, std::int64_t b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    const std::int64_t rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// numerator / denominator, whose denominator is not 0, in lowest terms with
// its sign in front.
LowestTerms lowest_terms(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t divisor = greatest_common_divisor(numerator, denominator);
  const std::int64_t sign = denominator < 0 ? -1 : 1;
  return {sign * numerator / divisor, sign * denominator / divisor, divisor};
}

// The number as a JSON string of its decimal digits, written out here:
// std::to_chars would bring a kilobyte more into the web program.
void append_number(std::string& text, std::int64_t value) {
  char digits[20];
  char* start = std::end(digits);
  std::uint64_t left = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--start = static_cast<char>('0' + left % 10);
    left /= 10;
  } while (left > 0);
  if (value < 0) *--start = '-';
  text += '"';
  text.append(start, std::end(digits));
  text += '"';
}

// The numbers as a JSON array of their strings.
void append_numbers(std::string& text, std::initializer_list<std::int64_t> numbers) {
  text += '[';
  for (const std::int64_t number : numbers) {
    if (text.back() != '[') text += ',';
    append_number(text, number);
  }
  text += ']';
}

void append_lowest_terms(std::string& text, const LowestTerms& lowest) {
  append_numbers(text, {lowest.numerator, lowest.denominator, lowest.divisor});
}

void append_factors(std::string& text, const PrimeFactors& factors) {
  text += "\"factors\":[";
  for (std::size_t f = 0; f < factors.count; ++f) {
    if (f > 0) text += ',';
    append_numbers(text, {factors.powers[f].prime, factors.powers[f].exponent});
  }
  text += ']';
}

}  // namespace

Working work_out(std::array<Fraction, 3> entered, SumOverCommonDenominator sum) {
  Working working{};
  working.entered = entered;
  working.common_denominator = sum.common_denominator;
  working.numerator = sum.numerator;
  for (std::size_t i = 0; i < entered.size(); ++i) {
    const Fraction reduced = reduce_fraction(entered[i]);
    working.reduced[i] = reduced;
    // reduce_fraction divides both by one number, or by none.
    working.divisors[i] = reduced.numerator == 0 ? 1 : entered[i].numerator / reduced.numerator;
    working.lowest[i] = lowest_terms(reduced.numerator, reduced.denominator);
    working.terms[i] = std::int64_t{sum.common_denominator / reduced.denominator} * reduced.numerator;

    // A sum that fits has no denominator of magnitude 2^31: its m.c.m. would not fit.
    const std::int32_t magnitude = reduced.denominator < 0 ? -reduced.denominator : reduced.denominator;
    const auto* const first = working.denominators.begin();
    if (std::none_of(first, first + working.denominator_count,
                     [&](const FactoredDenominator& met) { return met.magnitude == magnitude; })) {
      working.denominators[working.denominator_count++] = {magnitude, prime_factors(magnitude)};
    }
  }
  working.common_denominator_factors = largest_powers(working);
  working.lowest_sum = lowest_terms(sum.numerator, sum.common_denominator);
  return working;
}

std::string working_as_json(const Working& working) {
  std::string text = "{\"fractions\":[";
  for (std::size_t i = 0; i < working.entered.size(); ++i) {
    if (i > 0) text += ',';
    text += "{\"entered\":";
    append_numbers(text, {working.entered[i].numerator, working.entered[i].denominator});
    text += ",\"reduced\":";
    append_numbers(text, {working.reduced[i].numerator, working.reduced[i].denominator});
    text += ",\"divisor\":";
    append_number(text, working.divisors[i]);
    text += ",\"lowest\":";
    append_lowest_terms(text, working.lowest[i]);
    text += ",\"term\":";
    append_number(text, working.terms[i]);
    text += '}';
  }
  text += "],\"denominators\":[";
  for (std::size_t d = 0; d < working.denominator_count; ++d) {
    const FactoredDenominator& denominator = working.denominators[d];
    if (d > 0) text += ',';
    text += "{\"magnitude\":";
    append_number(text, denominator.magnitude);
    text += ',';
    append_factors(text, denominator.factors);
    text += '}';
  }
  text += "],\"commonDenominator\":{\"value\":";
  append_number(text, working.common_denominator);
  text += ',';
  append_factors(text, working.common_denominator_factors);
  text += "},\"numerator\":";
  append_number(text, working.numerator);
  text += ",\"lowestSum\":";
  append_lowest_terms(text, working.lowest_sum);
  text += '}';
  return text;
}
