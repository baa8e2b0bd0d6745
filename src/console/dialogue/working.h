// The working of a sum as a pupil writes it in the notebook: each fraction as
// entered and as reduced, the m.c.m. from the prime factors of the reduced
// denominators, and each fraction's numerator over the m.c.m. The web page
// shows it beside its terminal, from the text that working_as_json makes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "arithmetic/fraction.h"
#include "console/dialogue/sum.h"

// A reduced denominator, by its magnitude, and its primes.
struct FactoredDenominator {
  std::int32_t magnitude;
  PrimeFactors factors;
};

struct Working {
  std::array<Fraction, 3> entered;
  std::array<Fraction, 3> reduced;  // by reduce_fraction, as the sum takes them
  // The magnitudes of the reduced denominators, each once, in the order of the fractions.
  std::array<FactoredDenominator, 3> denominators;
  std::size_t denominator_count;
  // Every prime of the denominators at its largest exponent; their product
  // is the common denominator.
  PrimeFactors common_denominator_factors;
  std::int32_t common_denominator;
  // Each reduced fraction's numerator over the common denominator,
  // (common denominator / denominator) * numerator: exact, and of up to 63
  // bits where the sum fits in 32 (2147483647/1 + -2147483647/1 + 1/2147483647).
  std::array<std::int64_t, 3> terms;
  std::int32_t numerator;  // the sum's, the terms added
};

// The working of `sum`, which add_over_common_denominator gave for `entered`.
Working work_out(std::array<Fraction, 3> entered, SumOverCommonDenominator sum);

// The working as a JSON object, every number a string of decimal digits (a
// term may hold more than a JavaScript number keeps exactly):
//   {"fractions":[{"entered":["2","4"],"reduced":["1","2"],"term":"3"},...],
//    "denominators":[{"magnitude":"2","factors":[["2","1"]]},...],
//    "commonDenominator":{"value":"6","factors":[["2","1"],["3","1"]]},
//    "numerator":"8"}
std::string working_as_json(const Working& working);
