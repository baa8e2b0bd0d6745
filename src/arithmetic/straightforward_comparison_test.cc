// The program's trial-division loops against the same loops written the plain
// way, which try every candidate in turn: the same results, on the values
// where a scan that stops at the square root could go wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "arithmetic/divisor_scan.h"
#include "arithmetic/fraction.h"
#include "support/named_rows.h"
#include "support/straightforward_loops.h"

namespace {

constexpr std::int64_t kTop = std::int64_t{1} << 31;  // the largest magnitude, of -2147483648


std::int64_t root_of(std::int64_t x) {
  std::int64_t root = 0;
  while ((root + 1) * (root + 1) <= x) ++root;
  return root;
}

// ---- the scans, window by window --------------------------------------------

// Every divisor that a scan meets in [first, last], scan after scan, as the
// loops of the program meet them.
template <typename Scan>
std::vector<std::int64_t> all_met(Scan scan, std::int32_t a, std::int32_t b, std::int64_t first,
                                  std::int64_t last) {
  std::vector<std::int64_t> met;
  for (std::int64_t d = scan(a, b, first, last); d <= last; d = scan(a, b, d + 1, last)) {
    met.push_back(d);
  }
  return met;
}

// The places where a scan changes its way: the root of the value and the
// candidates beside it, its smallest prime factor's cofactor (its largest
// divisor below itself), and the value itself, at the very top 2^31.
std::vector<std::int64_t> edges_of(std::int32_t value) {
  const std::int64_t x = magnitude(value);
  const std::int64_t root = root_of(x);
  std::int64_t smallest_factor = 2;
  while (smallest_factor <= root && x % smallest_factor != 0) ++smallest_factor;
  const std::int64_t cofactor = smallest_factor <= root ? x / smallest_factor : 1;
  return {2, root - 1, root, root + 1, cofactor - 1, cofactor, cofactor + 1, x - 1, x, x + 1};
}

void expect_same_scans(std::int32_t a, std::int32_t b, std::int64_t first, std::int64_t last) {
  first = std::max<std::int64_t>(first, 2);
  last = std::min(last, kTop);
  if (first > last) return;
  EXPECT_EQ(all_met(first_divisor_of_either, a, b, first, last),
            all_met(straightforward_first_divisor_of_either, a, b, first, last))
      << "divisors of " << a << " or " << b << " in [" << first << ", " << last << "]";
  // A common divisor is looked for below 2^31 only: 2^31 divides no two values.
  const std::int64_t common_last = std::min<std::int64_t>(last, INT_MAX);
  if (first > common_last) return;
  EXPECT_EQ(all_met(first_common_divisor, a, b, first, common_last),
            all_met(straightforward_first_common_divisor, a, b, first, common_last))
      << "divisors of " << a << " and " << b << " in [" << first << ", " << common_last << "]";
}

struct ScanRow {
  const char* name;
  std::int32_t value;
};

void PrintTo(const ScanRow& row, std::ostream* out) { *out << row.name; }

class DivisorScanComparisonTest : public testing::TestWithParam<ScanRow> {};

// Windows that end on, start at, or straddle each edge of the value, scanned
// with partners that have divisors of their own on both sides of the root.
TEST_P(DivisorScanComparisonTest, MeetsTheSameDivisorsAsEveryCandidateInTurn) {
  constexpr std::int64_t kWindow = 1000;
  const std::int32_t a = GetParam().value;
  for (const std::int32_t b : {a, 1, INT_MAX, INT_MIN, 2147483646, 46327 * 46351}) {
    for (const std::int64_t edge : edges_of(a)) {
      expect_same_scans(a, b, edge - kWindow, edge);
      expect_same_scans(a, b, edge, edge + kWindow);
      expect_same_scans(a, b, edge - 1, edge + 1);
      expect_same_scans(b, a, edge - kWindow / 2, edge + kWindow / 2);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DivisorScanComparisonTest,
    testing::ValuesIn(std::vector<ScanRow>{
        // Where the root moves on by one: a square, and its neighbours.
        {"SquareOf46340", 46340 * 46340},
        {"BelowSquareOf46340", 46340 * 46340 - 1},
        {"AboveSquareOf46340", 46340 * 46340 + 1},
        {"SquareOfPrime46337", 46337 * 46337},
        {"SquareOfPrime7", 49},
        {"BelowSquareOf7", 48},
        {"AboveSquareOf7", 50},
        // Two primes near the root: the one divisor below it is close to it.
        {"Primes46327And46337", 46327 * 46337},
        {"Primes46327And46351", 46327 * 46351},
        // No divisor below the root at all.
        {"Prime2147483629", 2147483629},
        {"Prime2147483647", INT_MAX},
        {"NegativePrime2147483629", -2147483629},
        {"Even2147483646", 2147483646},
        // 2^31: a magnitude that a 32-bit value holds only as -2147483648.
        {"Minus2147483648", INT_MIN},
        {"PowerOfTwo30", 1 << 30},
        {"NegativePowerOfTwo30", -(1 << 30)},
        // Many divisors on both sides of the root.
        {"PrimesFrom2To23", 2 * 3 * 5 * 7 * 11 * 13 * 17 * 19 * 23},
        {"SmallPrimesWithPowers", 16 * 9 * 5 * 7 * 11 * 13 * 17 * 19},
        {"One", 1},
        {"MinusOne", -1},
    }),
    row_name);

TEST(DivisorScanComparisonTest, RandomValuesOverTheWholeRange) {
  constexpr std::int64_t kWindow = 300;
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::int32_t> value(INT_MIN, INT_MAX);
  std::uniform_int_distribution<std::int64_t> start(2, kTop);
  for (int round = 0; round < 400; ++round) {
    const std::int32_t a = value(random) | 1;  // never zero
    const std::int32_t b = round % 2 == 0 ? value(random) | 1 : std::max(a / 6, 1) * 6;
    const std::int64_t root = root_of(magnitude(a));
    expect_same_scans(a, b, root - kWindow, root + kWindow);
    const std::int64_t first = start(random);
    expect_same_scans(a, b, first, first + kWindow);
  }
}

// ---- the loops, whole -------------------------------------------------------

// Values whose plain loops end soon enough: their work grows with the bound.
const std::vector<std::int32_t> kEdgeValues = {
    1, -1, 2, -2, 3, 4, 6, 7, 12, 16, 97, 128, 1000, 1024, 4096, 65536, 65535, 65537,
    -65536, 131072, 185363, 185364, 185365, 262144, -262144, 524287, 999983, 1048576};

// Values at the top of the range, paired with the small ones: the bound of a
// reduction is the smaller value.
const std::vector<std::int32_t> kLargeValues = {
    INT_MAX, INT_MIN, INT_MIN + 1, 2147483629, -2147483629, 1 << 30, -(1 << 30),
    2147483646, 1073741823, 46337 * 46337, 65537 * 32767};

void expect_same_reduction(Fraction fraction) {
  const Fraction program = reduce_fraction(fraction);
  const Fraction plain = straightforward_reduce_fraction(fraction);
  EXPECT_EQ(program.numerator, plain.numerator) << fraction.numerator << "/" << fraction.denominator;
  EXPECT_EQ(program.denominator, plain.denominator)
      << fraction.numerator << "/" << fraction.denominator;
}

void expect_same_multiple(std::int32_t a, std::int32_t b) {
  EXPECT_EQ(least_common_multiple(a, b), straightforward_least_common_multiple(a, b))
      << a << " " << b;
}

TEST(LoopComparisonTest, EdgeValues) {
  for (const std::int32_t a : kEdgeValues) {
    for (const std::int32_t b : kEdgeValues) {
      expect_same_reduction({a, b});
      expect_same_multiple(a, b);
    }
    for (const std::int32_t large : kLargeValues) {
      expect_same_reduction({a, large});
      expect_same_reduction({large, a});
    }
  }
}

TEST(LoopComparisonTest, RandomValues) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::int32_t> value(-300000, 300000);
  std::uniform_int_distribution<std::int32_t> factor(1, 600);
  for (int round = 0; round < 300; ++round) {
    // Half of the pairs share a factor, so that reductions have work to do.
    const std::int32_t shared = round % 2 == 0 ? factor(random) : 1;
    const std::int32_t a = value(random) / shared * shared;
    const std::int32_t b = value(random) / shared * shared;
    expect_same_reduction({a, b});
    if (a != 0 && b != 0) expect_same_multiple(a, b);
  }
}

}  // namespace
