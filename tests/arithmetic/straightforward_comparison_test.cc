// The program's trial-division loops against the same loops written the plain
// way: same results, on random and edge inputs. Built twice, with the divisor
// scans the processor selects, and with each form of them forced.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "arithmetic/divisor_scan.h"
#include "arithmetic/fraction.h"
#include "arithmetic/straightforward_loops.h"

namespace {

// Values whose loops end soon enough: the work grows with the bound.
const std::vector<std::int32_t> kEdgeValues = {
    1, -1, 2, -2, 3, 4, 6, 7, 12, 16, 97, 128, 1000, 1024, 4096, 65536, 65535, 65537,
    -65536, 131072, 185363, 185364, 185365, 262144, -262144, 524287, 999983, 1048576};

// Values at the top of the range: their scans are checked on windows of candidates.
const std::vector<std::int32_t> kLargeValues = {
    INT_MAX, INT_MIN, INT_MIN + 1, 2147483629, 2147483587, -2147483629, 1 << 30, -(1 << 30),
    2147483646, 1073741823, 46337 * 46337, 65537 * 32767, 1, -1};

void expect_same_reduction(Fraction fraction) {
  const Fraction fast = reduce_fraction(fraction);
  const Fraction plain = straightforward_reduce_fraction(fraction);
  EXPECT_EQ(fast.numerator, plain.numerator) << fraction.numerator << "/" << fraction.denominator;
  EXPECT_EQ(fast.denominator, plain.denominator)
      << fraction.numerator << "/" << fraction.denominator;
}

void expect_same_multiple(std::int32_t a, std::int32_t b) {
  EXPECT_EQ(least_common_multiple(a, b), straightforward_least_common_multiple(a, b))
      << a << " " << b;
}

TEST(StraightforwardComparisonTest, EdgeValues) {
  for (const std::int32_t a : kEdgeValues) {
    for (const std::int32_t b : kEdgeValues) {
      expect_same_reduction({a, b});
      expect_same_multiple(a, b);
    }
    for (const std::int32_t large : kLargeValues) {
      expect_same_reduction({a, large});  // the bound is the smaller value
      expect_same_reduction({large, a});
    }
  }
}

TEST(StraightforwardComparisonTest, RandomValues) {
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

// Every divisor that a scan meets in [first, last], scan after scan.
template <typename Scan>
std::vector<std::int64_t> all_met(Scan scan, std::int32_t a, std::int32_t b, std::int64_t first,
                                  std::int64_t last) {
  std::vector<std::int64_t> met;
  for (std::int64_t d = scan(a, b, first, last); d <= last; d = scan(a, b, d + 1, last)) {
    met.push_back(d);
  }
  return met;
}

std::int64_t plain_common(std::int32_t a, std::int32_t b, std::int64_t first, std::int64_t last) {
  std::int64_t d = first;
  while (d <= last && (a % d != 0 || b % d != 0)) ++d;
  return d;
}

std::int64_t plain_either(std::int32_t a, std::int32_t b, std::int64_t first, std::int64_t last) {
  std::int64_t d = first;
  while (d <= last && a % d != 0 && b % d != 0) ++d;
  return d;
}

TEST(StraightforwardComparisonTest, ScansAtTheTopOfTheRange) {
  const std::int64_t top = std::int64_t{1} << 31;
  constexpr std::int64_t kWindow = 100000;
  // Windows below and above the point where the scans stop dividing, in the
  // middle, and at the very top, where the last candidate is 2^31.
  const std::int64_t starts[] = {2, 180000, 1073741824 - kWindow / 2, 2147483647 - kWindow,
                                 top - kWindow};
  for (const std::int32_t a : kLargeValues) {
    for (const std::int32_t b : {INT_MAX, INT_MIN, 1, 2147483646, 1 << 30}) {
      for (const std::int64_t first : starts) {
        const std::int64_t last = std::min(first + kWindow, top);
        const std::int64_t common_last = std::min(last, std::int64_t{INT_MAX});
        EXPECT_EQ(all_met(first_divisor_of_either, a, b, first, last),
                  all_met(plain_either, a, b, first, last))
            << a << " " << b << " from " << first;
        EXPECT_EQ(all_met(first_common_divisor, a, b, first, common_last),
                  all_met(plain_common, a, b, first, common_last))
            << a << " " << b << " from " << first;
      }
    }
  }
}

}  // namespace
