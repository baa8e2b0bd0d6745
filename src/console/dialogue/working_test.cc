#include "console/dialogue/working.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/named_rows.h"

namespace {

struct WorkingCase {
  const char* name;
  std::array<Fraction, 3> entered;
  const char* json;
};

class WorkingTest : public testing::TestWithParam<WorkingCase> {};

// The working of the sum that the program shows, with every step in it.
TEST_P(WorkingTest, ShowsEachStepOfTheSum) {
  const auto& row = GetParam();
  const auto sum = std::get<SumOverCommonDenominator>(add_over_common_denominator(row.entered));
  EXPECT_EQ(working_as_json(work_out(row.entered, sum)), row.json);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkingTest,
    testing::Values(
        WorkingCase{"NotShortened", {{{1, 2}, {1, 3}, {1, 6}}},
                    R"({"fractions":[{"entered":["1","2"],"reduced":["1","2"],"term":"3"},)"
                    R"({"entered":["1","3"],"reduced":["1","3"],"term":"2"},)"
                    R"({"entered":["1","6"],"reduced":["1","6"],"term":"1"}],)"
                    R"("denominators":[{"magnitude":"2","factors":[["2","1"]]},)"
                    R"({"magnitude":"3","factors":[["3","1"]]},)"
                    R"({"magnitude":"6","factors":[["2","1"],["3","1"]]}],)"
                    R"("commonDenominator":{"value":"6","factors":[["2","1"],["3","1"]]},)"
                    R"("numerator":"6"})"},
        // Reduced first; a denominator met twice is factored once.
        WorkingCase{"ReducedFirst", {{{2, 4}, {3, 9}, {5, 10}}},
                    R"({"fractions":[{"entered":["2","4"],"reduced":["1","2"],"term":"3"},)"
                    R"({"entered":["3","9"],"reduced":["1","3"],"term":"2"},)"
                    R"({"entered":["5","10"],"reduced":["1","2"],"term":"3"}],)"
                    R"("denominators":[{"magnitude":"2","factors":[["2","1"]]},)"
                    R"({"magnitude":"3","factors":[["3","1"]]}],)"
                    R"("commonDenominator":{"value":"6","factors":[["2","1"],["3","1"]]},)"
                    R"("numerator":"8"})"},
        // Powers, a negative denominator by its magnitude, a negative term,
        // a denominator 1, and the primes in increasing order whatever the
        // order of the denominators.
        WorkingCase{"EveryKindOfStep", {{{6, 28}, {1, -9}, {5, 1}}},
                    R"({"fractions":[{"entered":["6","28"],"reduced":["3","14"],"term":"27"},)"
                    R"({"entered":["1","-9"],"reduced":["1","-9"],"term":"-14"},)"
                    R"({"entered":["5","1"],"reduced":["5","1"],"term":"630"}],)"
                    R"("denominators":[{"magnitude":"14","factors":[["2","1"],["7","1"]]},)"
                    R"({"magnitude":"9","factors":[["3","2"]]},)"
                    R"({"magnitude":"1","factors":[]}],)"
                    R"("commonDenominator":{"value":"126","factors":[["2","1"],["3","2"],["7","1"]]},)"
                    R"("numerator":"643"})"},
        WorkingCase{"NegativeNumeratorKept", {{{-2, 4}, {1, 3}, {1, 6}}},
                    R"({"fractions":[{"entered":["-2","4"],"reduced":["-2","4"],"term":"-6"},)"
                    R"({"entered":["1","3"],"reduced":["1","3"],"term":"4"},)"
                    R"({"entered":["1","6"],"reduced":["1","6"],"term":"2"}],)"
                    R"("denominators":[{"magnitude":"4","factors":[["2","2"]]},)"
                    R"({"magnitude":"3","factors":[["3","1"]]},)"
                    R"({"magnitude":"6","factors":[["2","1"],["3","1"]]}],)"
                    R"("commonDenominator":{"value":"12","factors":[["2","2"],["3","1"]]},)"
                    R"("numerator":"0"})"},
        // Terms beyond 32 bits whose sum fits: each exact.
        WorkingCase{"TermsOf63Bits", {{{INT_MAX, 1}, {-INT_MAX, 1}, {1, INT_MAX}}},
                    R"({"fractions":[{"entered":["2147483647","1"],"reduced":["2147483647","1"],)"
                    R"("term":"4611686014132420609"},)"
                    R"({"entered":["-2147483647","1"],"reduced":["-2147483647","1"],)"
                    R"("term":"-4611686014132420609"},)"
                    R"({"entered":["1","2147483647"],"reduced":["1","2147483647"],"term":"1"}],)"
                    R"("denominators":[{"magnitude":"1","factors":[]},)"
                    R"({"magnitude":"2147483647","factors":[["2147483647","1"]]}],)"
                    R"("commonDenominator":{"value":"2147483647","factors":[["2147483647","1"]]},)"
                    R"("numerator":"1"})"}),
    row_name);

// The working's own figures agree with the sum the terminal shows, whatever
// the fractions: the m.c.m. is the product of its prime powers, and the terms
// add up to the numerator.
TEST(WorkingTest, AgreesWithTheSumShown) {
  const std::int32_t values[] = {-12, -7, -1, 1, 2, 6, 8, 9, 10, 12, 25, 36, 49, 64, 97, 120, 1024, 65536};
  for (const std::int32_t a : values) {
    for (const std::int32_t b : values) {
      for (const std::int32_t c : values) {
        const std::array<Fraction, 3> entered{{{a, b}, {c, a}, {b, c}}};
        const SumOutcome outcome = add_over_common_denominator(entered);
        const auto* sum = std::get_if<SumOverCommonDenominator>(&outcome);
        if (sum == nullptr) continue;
        const Working working = work_out(entered, *sum);
        std::int64_t product = 1;
        for (std::size_t i = 0; i < working.common_denominator_factors.count; ++i) {
          const PrimePower power = working.common_denominator_factors.powers[i];
          for (std::int32_t e = 0; e < power.exponent; ++e) product *= power.prime;
        }
        EXPECT_EQ(product, sum->common_denominator) << a << ' ' << b << ' ' << c;
        EXPECT_EQ(working.terms[0] + working.terms[1] + working.terms[2], sum->numerator)
            << a << ' ' << b << ' ' << c;
      }
    }
  }
}

}  // namespace
