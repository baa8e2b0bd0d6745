// In a source of its own, so that a program that never shows the working
// (the terminal's) does not carry it.
#include "console/dialogue/working.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace {

// The common denominator's primes: each prime of the denominators, at the
// largest of its exponents, in increasing order.
PrimeFactors largest_powers(const Working& working) {
  PrimeFactors merged{};
  auto* const first = merged.powers.begin();
  for (std::int32_t d = 0; d < working.denominator_count; ++d) {
    const PrimeFactors& factors = working.denominators[static_cast<std::size_t>(d)].factors;
    for (std::int32_t f = 0; f < factors.count; ++f) {
      const PrimePower power = factors.powers[static_cast<std::size_t>(f)];
      auto* const last = first + merged.count;
      auto* const met = std::find_if(first, last, [&](PrimePower p) { return p.prime == power.prime; });
      if (met == last) {
        *last = power;
        ++merged.count;
      } else {
        met->exponent = std::max(met->exponent, power.exponent);
      }
    }
  }
  std::sort(first, first + merged.count, [](PrimePower a, PrimePower b) { return a.prime < b.prime; });
  return merged;
}

void append_number(std::string& text, std::int64_t value) {
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
  text += '"';
  text.append(std::begin(digits), end);
  text += '"';
}

void append_pair(std::string& text, std::int64_t first, std::int64_t second) {
  text += '[';
  append_number(text, first);
  text += ',';
  append_number(text, second);
  text += ']';
}

void append_factors(std::string& text, const PrimeFactors& factors) {
  text += "\"factors\":[";
  for (std::int32_t f = 0; f < factors.count; ++f) {
    if (f > 0) text += ',';
    const PrimePower power = factors.powers[static_cast<std::size_t>(f)];
    append_pair(text, power.prime, power.exponent);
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
    working.terms[i] = std::int64_t{sum.common_denominator / reduced.denominator} * reduced.numerator;

    // A sum that fits has no denominator of magnitude 2^31: its m.c.m. would not fit.
    const std::int32_t magnitude = reduced.denominator < 0 ? -reduced.denominator : reduced.denominator;
    auto* const first = working.denominators.begin();
    auto* const last = first + working.denominator_count;
    if (std::none_of(first, last, [&](const FactoredDenominator& d) { return d.magnitude == magnitude; })) {
      *last = {magnitude, prime_factors(magnitude)};
      ++working.denominator_count;
    }
  }
  working.common_denominator_factors = largest_powers(working);
  return working;
}

std::string working_as_json(const Working& working) {
  std::string text = "{\"fractions\":[";
  for (std::size_t i = 0; i < working.entered.size(); ++i) {
    if (i > 0) text += ',';
    text += "{\"entered\":";
    append_pair(text, working.entered[i].numerator, working.entered[i].denominator);
    text += ",\"reduced\":";
    append_pair(text, working.reduced[i].numerator, working.reduced[i].denominator);
    text += ",\"term\":";
    append_number(text, working.terms[i]);
    text += '}';
  }
  text += "],\"denominators\":[";
  for (std::int32_t d = 0; d < working.denominator_count; ++d) {
    const FactoredDenominator& denominator = working.denominators[static_cast<std::size_t>(d)];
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
  text += '}';
  return text;
}
