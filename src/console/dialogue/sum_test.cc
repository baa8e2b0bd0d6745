/*
 * Checks the three-fraction sum from both sides of its result: one table of sums that fit and one
 * of sums that must be refused. Each row goes through add_over_common_denominator, and the test
 * reads from the returned variant the alternative its table expects, so a wrong outcome fails
 * before any value is compared. The error texts are checked separately, word for word.
 */
#include "console/dialogue/sum.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/named_rows.h"

namespace {

struct SumCase {
  const char* name;
  std::array<Fraction, 3> fractions;
  std::int32_t common_denominator;
  // Signed and over common_denominator as it stands: 1/2 + 1/3 + 1/6 is expected as 6 over 6, not
  // 1 over 1.
  std::int32_t numerator;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// failures instead of its raw bytes.
void PrintTo(const SumCase& row, std::ostream* out) { *out << row.name; }

class AddOverCommonDenominatorTest : public testing::TestWithParam<SumCase> {};

TEST_P(AddOverCommonDenominatorTest, GivesTheExactUnreducedSum) {
  const SumOutcome outcome = add_over_common_denominator(GetParam().fractions);
  const auto* sum = std::get_if<SumOverCommonDenominator>(&outcome);
  // get_if gives null when the variant holds a SumError; the fatal assertion ends the test before
  // the pointer is dereferenced.
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->common_denominator, GetParam().common_denominator);
  EXPECT_EQ(sum->numerator, GetParam().numerator);
}

// A negative denominator makes its scale negative: for 1/-7 + 1/3 + 1/1 over 21, the terms are -3,
// 7 and 21, which add up to 25.
INSTANTIATE_TEST_SUITE_P(
    Table, AddOverCommonDenominatorTest,
    testing::Values(
        SumCase{"NotShortened", {{{1, 2}, {1, 3}, {1, 6}}}, 6, 6},
        SumCase{"ReducedFirst", {{{2, 4}, {3, 9}, {5, 10}}}, 6, 8},
        SumCase{"Halves", {{{1, 2}, {1, 2}, {1, 2}}}, 2, 3},
        SumCase{"Quarters", {{{1, 4}, {1, 4}, {1, 2}}}, 4, 4},
        SumCase{"NegativeNumeratorNotReduced", {{{-2, 4}, {1, 3}, {1, 6}}}, 12, 0},
        SumCase{"NegativeDenominator", {{{1, -7}, {1, 3}, {1, 1}}}, 21, 25},
        SumCase{"BothNegative", {{{-1, -4}, {1, 6}, {0, 1}}}, 12, 5},
        SumCase{"Fifths", {{{0, 5}, {1, 5}, {2, 5}}}, 5, 3},
        SumCase{"PartialSumLeavesTheRange", {{{INT_MIN, 1}, {-1, 1}, {1, 1}}}, 1, INT_MIN},
        SumCase{"PartialSumAboveTheRange", {{{INT_MAX, 1}, {INT_MAX, 1}, {-INT_MAX, 1}}}, 1,
                INT_MAX},
        SumCase{"MinusOneDenominator", {{{5, -1}, {1, 3}, {0, 1}}}, 3, -14},
        SumCase{"CommonDenominatorAtTheTop", {{{1, INT_MAX}, {0, 1}, {0, 1}}}, INT_MAX, 1}),
    row_name);

struct RefusalCase {
  const char* name;
  std::array<Fraction, 3> fractions;
  SumError error;
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class SumRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(SumRefusalTest, RefusesWhatDoesNotFitInsteadOfWrapping) {
  const SumOutcome outcome = add_over_common_denominator(GetParam().fractions);
  const auto* error = std::get_if<SumError>(&outcome);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(*error, GetParam().error);
}

// SecondFoldTooLarge passes the first fold with 196608 and fails the second, at 196608 * 16385 =
// 3221422080. LargeScaleTimesLargeNumerator adds 5 * INT_MIN and 3 * INT_MIN over 15, giving
// -2^34, whose low 32 bits are 0 and would look like a valid sum.
INSTANTIATE_TEST_SUITE_P(
    Table, SumRefusalTest,
    testing::Values(
        RefusalCase{"FirstFoldTooLarge", {{{1, 65536}, {1, 65535}, {1, 1}}},
                    SumError::common_denominator_too_large},
        RefusalCase{"SecondFoldTooLarge", {{{1, 65536}, {1, 3}, {1, 16385}}},
                    SumError::common_denominator_too_large},
        RefusalCase{"NumeratorAboveTheRange", {{{INT_MAX, 1}, {1, 1}, {0, 1}}},
                    SumError::numerator_out_of_range},
        RefusalCase{"NumeratorBelowTheRange", {{{INT_MIN, 1}, {-1, 1}, {0, 1}}},
                    SumError::numerator_out_of_range},
        RefusalCase{"LargeScaleTimesLargeNumerator", {{{INT_MIN, 3}, {INT_MIN, 5}, {0, 1}}},
                    SumError::numerator_out_of_range},
        // Each scaled numerator wraps in 32 bits to -2, and -2 - 2 + 1 would fit.
        RefusalCase{"ScaledNumeratorsWouldWrapIntoTheRange",
                    {{{INT_MAX, 1}, {INT_MAX, 1}, {1, 2}}}, SumError::numerator_out_of_range}),
    row_name);

TEST(DescribeSumErrorTest, SaysWhatDoesNotFit) {
  EXPECT_EQ(describe(SumError::common_denominator_too_large),
            "Errore: il m.c.m. dei denominatori ridotti e' maggiore di 2147483647.");
  EXPECT_EQ(describe(SumError::numerator_out_of_range),
            "Errore: il numeratore della somma e' fuori dall'intervallo da -2147483648 a "
            "2147483647.");
}

}  // namespace
