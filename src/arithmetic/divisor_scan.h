// The searches that the trial-division loops are made of: from a first
// candidate upward, the next divisor that the loop has to act on. Every
// candidate in the range is decided, in increasing order, by trial division
// up to the square root and through the cofactors above it. The benchmark's
// program (bench/) is built with its own definitions of these two in place
// of divisor_scan.cc: whatever fraction.cc calls from here is declared here.
#pragma once

#include <cstdint>

// The magnitude of `value`, exact for -2147483648, whose magnitude is 2^31.
inline std::uint32_t magnitude(std::int32_t value) {
  return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// The smallest d in [first, last] that divides both a and b; last + 1 when
// there is none. Needs 2 <= first, last < 2^31, and a and b not zero.
std::int64_t first_common_divisor(std::int32_t a, std::int32_t b, std::int64_t first,
                                  std::int64_t last);

// The smallest d in [first, last] that divides a or b (or both); last + 1 when
// there is none. Needs 2 <= first, last <= 2^31, and a and b not zero.
std::int64_t first_divisor_of_either(std::int32_t a, std::int32_t b, std::int64_t first,
                                     std::int64_t last);
