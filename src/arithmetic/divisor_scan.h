// The searches that the trial-division loops are made of: from a first
// candidate upward, the next divisor that the loop has to act on. Each
// candidate in the range is tested, in increasing order.
#pragma once

#include <cstdint>

// The smallest d in [first, last] that divides both a and b; a value above
// last when there is none. Needs 2 <= first, last < 2^31, and a and b not zero.
std::int64_t first_common_divisor(std::int32_t a, std::int32_t b, std::int64_t first,
                                  std::int64_t last);

// The smallest d in [first, last] that divides a or b (or both); a value above
// last when there is none. Needs 2 <= first, last <= 2^31, and a and b not zero.
std::int64_t first_divisor_of_either(std::int32_t a, std::int32_t b, std::int64_t first,
                                     std::int64_t last);
