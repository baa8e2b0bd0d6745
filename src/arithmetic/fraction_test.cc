/*
 * Checks reduction, multiplicity counting, least common multiples and factorisation against tables
 * of hand-worked rows. A row carries the inputs, the expected outcome and a name, and googletest
 * runs the suite's single test body once per row, reached through GetParam(). The tables lean
 * towards the edges: zero, negative values, bounds at both ends of the 32-bit range, and primes
 * close to the square root, where the divisor scan changes method. A plain test at the end chains
 * two multiples. The tests share no state, so their order does not matter.
 */
#include "arithmetic/fraction.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "support/named_rows.h"

namespace {

// A value below 2 on either side makes the bound less than 2, so there is no candidate to try and
// `reduced` must repeat `entered`, signs included.
struct ReductionRow {
  const char* name;
  Fraction entered;
  Fraction reduced;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type; a failure then shows the row's name instead of the raw bytes of the struct.
void PrintTo(const ReductionRow& row, std::ostream* out) { *out << row.name; }

class ReduceFractionTest : public testing::TestWithParam<ReductionRow> {};

TEST_P(ReduceFractionTest, GivesLowestTermsWhenBothValuesAreAtLeastTwo) {
  // The third member is bound as `expected`, which leaves the name `reduced` free for the result.
  const auto& [name, entered, expected] = GetParam();
  const Fraction reduced = reduce_fraction(entered);
  EXPECT_EQ(reduced.numerator, expected.numerator);
  EXPECT_EQ(reduced.denominator, expected.denominator);
}

// 12/18 has the bound 12: divisor 2 gives 6/9, 2 no longer fits, 3 gives 2/3, and the scan runs
// out at 13. In 1024/65536 the divisor 2 is taken ten times, leaving 1/64.
INSTANTIATE_TEST_SUITE_P(
    Table, ReduceFractionTest,
    testing::ValuesIn(std::vector<ReductionRow>{
        {"SixFourths", {6, 4}, {3, 2}},
        {"TwelveEighteenths", {12, 18}, {2, 3}},
        {"EightTwelfths", {8, 12}, {2, 3}},
        {"HundredThousandths", {100, 1000}, {1, 10}},
        {"SevenSevenths", {7, 7}, {1, 1}},
        {"BoundIsTheDenominator", {9, 3}, {3, 1}},
        {"NothingShared", {3, 5}, {3, 5}},
        {"NumeratorBelowTwo", {1, 7}, {1, 7}},
        {"DenominatorBelowTwo", {5, 1}, {5, 1}},
        {"ZeroNotBroughtToZeroOverOne", {0, 5}, {0, 5}},
        {"NegativeNumeratorUnchanged", {-2, 4}, {-2, 4}},
        {"NegativeDenominatorUnchanged", {4, -2}, {4, -2}},
        {"ZeroOverZero", {0, 0}, {0, 0}},
        {"OnePrimeManyTimes", {1024, 65536}, {1, 64}},
        {"PrimeAtTheBoundsEnd", {65537 * 2, 65537 * 3}, {2, 3}},
        {"SquareOfPrimeOverPrime", {46337 * 46337, 46337}, {46337, 1}},
        // The two primes share the one divisor below their roots.
        {"PrimesNearTheRoot", {46327 * 46337, 46327 * 46351}, {46337, 46351}},
        // The bound is 2147483647 and is itself the divisor: a loop counter
        // that cannot pass 2147483647 would never end here.
        {"LargestOverLargest", {INT_MAX, INT_MAX}, {1, 1}},
        {"NeighboursAtTheTop", {2147483646, INT_MAX}, {2147483646, INT_MAX}},
        {"SmallestValueUnchanged", {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN}},
    }),
    row_name);

struct MultiplicityRow {
  const char* name;
  std::int32_t value;
  std::int32_t divisor;
  std::int32_t count;
  // What remains in the value once the divisor no longer goes into it, or the value itself when no
  // division is made.
  std::int32_t left;
};

void PrintTo(const MultiplicityRow& row, std::ostream* out) { *out << row.name; }

class PrimeMultiplicityTest : public testing::TestWithParam<MultiplicityRow> {};

TEST_P(PrimeMultiplicityTest, CountsDivisionsAndLeavesTheQuotient) {
  const MultiplicityRow& row = GetParam();
  // The function strips its argument through a reference, while the row is const, so it works on a
  // copy. The count is checked first because that call is what changes the copy.
  std::int32_t value = row.value;
  EXPECT_EQ(prime_multiplicity(value, row.divisor), row.count);
  EXPECT_EQ(value, row.left);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrimeMultiplicityTest,
    testing::ValuesIn(std::vector<MultiplicityRow>{
        {"EightByTwo", 8, 2, 3, 1},
        {"NineByTwo", 9, 2, 0, 9},
        {"NegativeStaysNegative", -12, 2, 2, -3},
        {"SmallestValueByTwo", INT_MIN, 2, 31, -1},
        {"LargestByItself", INT_MAX, INT_MAX, 1, 1},
        // Would divide without end, or by zero:
        {"ZeroValue", 0, 2, 0, 0},
        {"DivisorOne", 5, 1, 0, 5},
        {"DivisorMinusOne", 5, -1, 0, 5},
        {"SmallestValueByMinusOne", INT_MIN, -1, 0, INT_MIN},
        {"DivisorZero", 5, 0, 0, 5},
    }),
    row_name);

struct MultipleRow {
  const char* name;
  std::int32_t a;
  std::int32_t b;
  // Empty where no multiple can be given: an input is zero, or the result exceeds 2147483647.
  std::optional<std::int32_t> multiple;
};

void PrintTo(const MultipleRow& row, std::ostream* out) { *out << row.name; }

class LeastCommonMultipleTest : public testing::TestWithParam<MultipleRow> {};

// Both orders are tried because the function strips a and b separately and must still give the
// same answer. For 4 and 6, divisor 2 counts 2 and 1, so the result becomes 4; divisor 3 counts 0
// and 1, making 12.
TEST_P(LeastCommonMultipleTest, IsThePositiveMultipleOfTheMagnitudes) {
  const MultipleRow& row = GetParam();
  EXPECT_EQ(least_common_multiple(row.a, row.b), row.multiple);
  EXPECT_EQ(least_common_multiple(row.b, row.a), row.multiple);
}

// The two overflow rows near 2^32 differ in how 32-bit arithmetic would wrap: 65536 * 65537 would
// come out as 65536, a plausible positive value, and 65536 * 65535 as -65536. A check on the sign
// alone would miss the first.
INSTANTIATE_TEST_SUITE_P(
    Table, LeastCommonMultipleTest,
    testing::ValuesIn(std::vector<MultipleRow>{
        {"FourAndSix", 4, 6, 12},
        {"TwoAndThree", 2, 3, 6},
        {"TwelveAndEighteen", 12, 18, 36},
        {"EightAndTwelve", 8, 12, 24},
        {"SevenAndSeven", 7, 7, 7},
        {"SixAndOne", 6, 1, 6},
        {"SixAndTwo", 6, 2, 6},
        {"OneAndOne", 1, 1, 1},
        {"MinusOneAndOne", -1, 1, 1},
        // Negative values count by their magnitude:
        {"BothNegative", -4, -6, 12},
        {"OneNegative", -4, 6, 12},
        {"NegativePrime", -7, 3, 21},
        {"NegativePowerAboveTheOther", -8, 3, 24},
        // The largest that fit, and the first that do not:
        {"LargestThatFits", 46340, 46341, 2147441940},
        {"PastTwoToThe32", 65536, 65537, std::nullopt},
        {"BetweenTwoToThe31And32", 65536, 65535, std::nullopt},
        {"PowerOfTwoTimesThree", 1 << 30, 3, std::nullopt},
        // At the top of the range, where the loop ends only after 2147483647:
        {"LargestWithItself", INT_MAX, INT_MAX, INT_MAX},
        {"LargestWithOne", INT_MAX, 1, INT_MAX},
        {"PrimesNearTheRoot", 46327 * 46337, 46337, 46327 * 46337},
        {"NeighboursAtTheTop", 2147483646, INT_MAX, std::nullopt},
        {"MagnitudeTwoToThe31", INT_MIN, 1, std::nullopt},
        // Zero has no least common multiple to serve as a denominator:
        {"ZeroAndFive", 0, 5, std::nullopt},
        {"ZeroAndOne", 0, 1, std::nullopt},
        {"ZeroAndZero", 0, 0, std::nullopt},
    }),
    row_name);

struct FactorsRow {
  const char* name;
  std::int32_t value;
  std::vector<std::pair<std::int32_t, std::int32_t>> powers;  // prime, exponent
};

void PrintTo(const FactorsRow& row, std::ostream* out) { *out << row.name; }

class PrimeFactorsTest : public testing::TestWithParam<FactorsRow> {};

// Only the first `count` places are copied, since the rest of the array stays zero. Comparing
// vectors also checks the order, so the primes must come out increasing.
TEST_P(PrimeFactorsTest, GivesEachPrimeOfTheMagnitudeWithItsMultiplicity) {
  const PrimeFactors factors = prime_factors(GetParam().value);
  std::vector<std::pair<std::int32_t, std::int32_t>> powers;
  for (std::size_t i = 0; i < factors.count; ++i) {
    powers.emplace_back(factors.powers[i].prime, factors.powers[i].exponent);
  }
  EXPECT_EQ(powers, GetParam().powers);
}

// The nine-prime row fills the array to its last place. In 2 * 1073741789, once 2 is stripped the
// root of the rest is 32767, so the large prime is reached only as the cofactor of 1.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimeFactorsTest,
    testing::ValuesIn(std::vector<FactorsRow>{
        {"Squares", 252, {{2, 2}, {3, 2}, {7, 1}}},
        {"APrime", 7, {{7, 1}}},
        {"NegativeByItsMagnitude", -12, {{2, 2}, {3, 1}}},
        {"One", 1, {}},
        {"MinusOne", -1, {}},
        {"ZeroHasNone", 0, {}},
        {"NinePrimes", 2 * 3 * 5 * 7 * 11 * 13 * 17 * 19 * 23,
         {{2, 1}, {3, 1}, {5, 1}, {7, 1}, {11, 1}, {13, 1}, {17, 1}, {19, 1}, {23, 1}}},
        {"SquareOfAPrimeNearTheRoot", 46337 * 46337, {{46337, 2}}},
        {"PrimeAboveTheRootOfTheRest", 2 * 1073741789, {{2, 1}, {1073741789, 1}}},
        {"LargestIsPrime", INT_MAX, {{INT_MAX, 1}}},
        {"SmallestIsTwoToThe31", INT_MIN, {{2, 31}}},
    }),
    row_name);

TEST(LeastCommonMultipleTest, FoldsOverThreeValues) {
  const auto fold = [](std::int32_t x, std::int32_t y, std::int32_t z) {
    // value() throws on an empty first multiple, so the inputs here need a first pair whose
    // multiple fits. For 4, 6 and 9 the first step gives 12, and the second takes 2 twice and 3
    // twice, giving 36.
    return least_common_multiple(least_common_multiple(x, y).value(), z);
  };
  EXPECT_EQ(fold(2, 3, 2), 6);
  EXPECT_EQ(fold(4, 6, 9), 36);
}

}  // namespace
