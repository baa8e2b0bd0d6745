/*
 * Checks the reduction of fractions, the count of how often a divisor goes into a value, and the
 * least common multiple against tables of hand-worked results. A table row is a small struct that
 * gtest hands to a parameterized test, which calls the function under test once or twice and
 * compares exact results. The rows share no state, so they can run in any order. Beside ordinary
 * values the tables hold zeros, negative values and the ends of the 32-bit range, where a division
 * or a product could overflow.
 */
#include "arithmetic/fraction.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

// The expected pair is exact, not merely equal in value: 6/4 must come back as 3/2, and 0/5 must
// stay 0/5.
struct ReductionCase {
  Fraction entered;
  Fraction reduced;
};

class ReduceFractionTest : public testing::TestWithParam<ReductionCase> {};

// Rows with a value below 2 are here too, and expect the fraction back unchanged, such as 1/7 or
// -2/4.
TEST_P(ReduceFractionTest, GivesLowestTermsWhenBothValuesAreAtLeastTwo) {
  const auto [entered, expected] = GetParam();
  const Fraction reduced = reduce_fraction(entered);
  EXPECT_EQ(reduced.numerator, expected.numerator);
  EXPECT_EQ(reduced.denominator, expected.denominator);
}

// 12/18 loses both a 2 and a 3 to become 2/3, and 1024/65536 loses ten factors of 2 to become
// 1/64. 46337 * 46337 is 2147117569, which still fits in 32 bits.
INSTANTIATE_TEST_SUITE_P(Table, ReduceFractionTest,
                         testing::Values(ReductionCase{{6, 4}, {3, 2}},
                                         ReductionCase{{12, 18}, {2, 3}},
                                         ReductionCase{{8, 12}, {2, 3}},
                                         ReductionCase{{100, 1000}, {1, 10}},
                                         ReductionCase{{7, 7}, {1, 1}},
                                         ReductionCase{{9, 3}, {3, 1}},      // bound is the denominator
                                         ReductionCase{{3, 5}, {3, 5}},      // nothing shared
                                         ReductionCase{{1, 7}, {1, 7}},      // bound below 2
                                         ReductionCase{{5, 1}, {5, 1}},
                                         ReductionCase{{0, 5}, {0, 5}},      // not brought to 0/1
                                         ReductionCase{{-2, 4}, {-2, 4}},    // negative: unchanged
                                         ReductionCase{{4, -2}, {4, -2}},
                                         ReductionCase{{0, 0}, {0, 0}},
                                         ReductionCase{{1024, 65536}, {1, 64}},  // one prime, many times
                                         ReductionCase{{65537 * 2, 65537 * 3}, {2, 3}},  // prime at the bound's end
                                         ReductionCase{{46337 * 46337, 46337}, {46337, 1}}));

// In each row, value equals divisor to the power of count, times left: -12 is 2 * 2 * -3, so count
// is 2 and left is -3.
struct MultiplicityCase {
  std::int32_t value;
  std::int32_t divisor;
  std::int32_t count;
  std::int32_t left;
};

class PrimeMultiplicityTest : public testing::TestWithParam<MultiplicityCase> {};

TEST_P(PrimeMultiplicityTest, CountsDivisionsAndLeavesTheQuotient) {
  const MultiplicityCase c = GetParam();
  // A copy, because the call divides its argument in place; what remains is compared with the row
  // afterwards.
  std::int32_t value = c.value;
  EXPECT_EQ(prime_multiplicity(value, c.divisor), c.count);
  EXPECT_EQ(value, c.left);
}

// INT_MIN is -2^31, so 31 halvings leave -1. INT_MIN divided by -1 would not fit in 32 bits, so
// that row expects no division at all.
INSTANTIATE_TEST_SUITE_P(Table, PrimeMultiplicityTest,
                         testing::Values(MultiplicityCase{8, 2, 3, 1},
                                         MultiplicityCase{9, 2, 0, 9},
                                         MultiplicityCase{-12, 2, 2, -3},
                                         MultiplicityCase{INT_MIN, 2, 31, -1},
                                         MultiplicityCase{INT_MAX, INT_MAX, 1, 1},
                                         // Would divide without end, or by zero:
                                         MultiplicityCase{0, 2, 0, 0},
                                         MultiplicityCase{5, 1, 0, 5},
                                         MultiplicityCase{5, -1, 0, 5},
                                         MultiplicityCase{INT_MIN, -1, 0, INT_MIN},
                                         MultiplicityCase{5, 0, 0, 5}));

struct MultipleCase {
  std::int32_t a;
  std::int32_t b;
  // Empty when the row expects no result: a zero operand, or a multiple above INT_MAX.
  std::optional<std::int32_t> multiple;
};

class LeastCommonMultipleTest : public testing::TestWithParam<MultipleCase> {};

TEST_P(LeastCommonMultipleTest, IsThePositiveMultipleOfTheMagnitudes) {
  const MultipleCase c = GetParam();
  EXPECT_EQ(least_common_multiple(c.a, c.b), c.multiple);
  // The swapped call checks symmetry, so a row needs its pair in one order only.
  EXPECT_EQ(least_common_multiple(c.b, c.a), c.multiple);
}

// 46340 and 46341 are neighbours and share no factor, so their multiple is the whole product, just
// below INT_MAX (2147483647). 3 * 2^30 is 3221225472 and does not fit.
INSTANTIATE_TEST_SUITE_P(
    Table, LeastCommonMultipleTest,
    testing::Values(MultipleCase{4, 6, 12}, MultipleCase{2, 3, 6}, MultipleCase{12, 18, 36},
                    MultipleCase{8, 12, 24}, MultipleCase{7, 7, 7}, MultipleCase{6, 1, 6},
                    MultipleCase{6, 2, 6}, MultipleCase{1, 1, 1}, MultipleCase{-1, 1, 1},
                    // Negative values count by their magnitude:
                    MultipleCase{-4, -6, 12}, MultipleCase{-4, 6, 12}, MultipleCase{-7, 3, 21},
                    MultipleCase{-8, 3, 24},
                    // The largest that fit, and the first that do not:
                    MultipleCase{46340, 46341, 2147441940},
                    MultipleCase{65536, 65537, std::nullopt},
                    MultipleCase{65536, 65535, std::nullopt},
                    MultipleCase{1 << 30, 3, std::nullopt},
                    // Zero has no least common multiple to serve as a denominator:
                    MultipleCase{0, 5, std::nullopt}, MultipleCase{0, 1, std::nullopt},
                    MultipleCase{0, 0, std::nullopt}));

// The parameterized suite is registered with the prefix Table/, so this plain test can use the
// same suite name.
TEST(LeastCommonMultipleTest, FoldsOverThreeValues) {
  const auto fold = [](std::int32_t x, std::int32_t y, std::int32_t z) {
    // value() throws on an empty result, so an overflow in the first step fails the test instead
    // of passing on a wrong number.
    return least_common_multiple(least_common_multiple(x, y).value(), z);
  };
  EXPECT_EQ(fold(2, 3, 2), 6);
  // 4 and 6 give 12, then 12 and 9 give 36, where multiplying all three would give 216.
  EXPECT_EQ(fold(4, 6, 9), 36);
}

}  // namespace
