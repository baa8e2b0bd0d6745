// The working of a sum as a pupil writes it in the notebook: each fraction as
// entered and as the program took it, with its lowest terms; the m.c.m. from
// the prime factors of the reduced denominators; each fraction's numerator
// over the m.c.m.; and the sum in lowest terms, the pupil's last step, which
// the program leaves to the pupil. The web page shows it beside its
// terminal, from the text that working_as_json makes.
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

// A fraction in lowest terms as a pupil writes it, its sign in front (the
// denominator positive), and the greatest common divisor (M.C.D.) of the
// fraction it was brought from, by which both were divided: 1 where that
// fraction was in lowest terms already. 0/q is 0/1, by q.
struct LowestTerms {
  std::int64_t numerator;
  std::int64_t denominator;
  std::int64_t divisor;
};

struct Working {
  std::array<Fraction, 3> entered;
  std::array<Fraction, 3> reduced;  // by reduce_fraction, as the sum takes them
  // The M.C.D. by which reduce_fraction divided each, 1 where it took it as it
  // is, and each reduced fraction's lowest terms: other than it where it was
  // taken as it is because a value is below 2 (-2/4, whose lowest terms are -1/2).
  std::array<std::int32_t, 3> divisors;
  std::array<LowestTerms, 3> lowest;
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
  LowestTerms lowest_sum;  // numerator / common_denominator in lowest terms
};

// The working of `sum`, which add_over_common_denominator gave for `entered`.
Working work_out(std::array<Fraction, 3> entered, SumOverCommonDenominator sum);

// The working as a JSON object, every number a string of decimal digits (a
// term may hold more than a JavaScript number keeps exactly):
//   {"fractions":[{"entered":["2","4"],"reduced":["1","2"],"divisor":"2",
//                  "lowest":["1","2","1"],"term":"3"},...],
//    "denominators":[{"magnitude":"2","factors":[["2","1"]]},...],
//    "commonDenominator":{"value":"6","factors":[["2","1"],["3","1"]]},
//    "numerator":"8","lowestSum":["4","3","2"]}
// where "lowest" and "lowestSum" are numerator, denominator and divisor.
std::string working_as_json(const Working& working);
