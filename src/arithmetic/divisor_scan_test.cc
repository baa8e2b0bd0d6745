#include "arithmetic/divisor_scan.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr std::int64_t kTop = INT_MAX;

// The scans end exactly where their range ends, even at the top of the 32-bit
// range, where a 32-bit counter could not step past the last candidate.
TEST(DivisorScanTest, EndsAtTheTopOfTheRange) {
  EXPECT_EQ(first_common_divisor(INT_MAX, INT_MAX, kTop - 5, kTop), kTop);
  EXPECT_GT(first_common_divisor(INT_MAX - 1, INT_MAX, kTop - 5, kTop), kTop);
  EXPECT_EQ(first_divisor_of_either(INT_MAX, 1, kTop - 5, kTop), kTop);
  EXPECT_GT(first_divisor_of_either(-1, 1, kTop - 5, kTop + 1), kTop + 1);
  EXPECT_GT(first_divisor_of_either(INT_MAX, 1, kTop - 5, kTop - 1), kTop - 1);
}

TEST(DivisorScanTest, FindsTheFirstCandidateInOrder) {
  EXPECT_EQ(first_common_divisor(12, 18, 2, 12), 2);
  EXPECT_EQ(first_common_divisor(12, 18, 4, 12), 6);
  EXPECT_GT(first_common_divisor(12, 18, 7, 12), 12);
  EXPECT_EQ(first_divisor_of_either(35, 11, 2, 35), 5);
  EXPECT_EQ(first_divisor_of_either(-35, 11, 6, 35), 7);
  EXPECT_EQ(first_divisor_of_either(-35, 11, 8, 35), 11);
  EXPECT_GT(first_divisor_of_either(5, 7, 8, 7), 7);  // empty range
}

}  // namespace
