#include "arithmetic/divisor_scan.h"

#include <algorithm>
#include <cmath>

// Trial division to the square root
// ---------------------------------
// A divisor d of x with d * d > x comes with its cofactor x / d, which is
// below the square root r = floor(sqrt(x)). So once the candidates up to r
// have been tried one by one, the divisors of x above r, in increasing order,
// are the values x / q for the q from r down to 1 that divide x. Each scan
// below thus decides every candidate from `first` to `last` exactly, and
// returns the same divisor as trying them all in turn, in at most about
// 2 sqrt(x) divisions instead of x.

namespace {

// floor(sqrt(x)), exactly: the floating-point root is only a first guess.
std::uint32_t integer_root(std::uint32_t x) {
  auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(x)));
  while (root * root > x) --root;
  while ((root + 1) * (root + 1) <= x) ++root;
  return static_cast<std::uint32_t>(root);
}

// The smallest divisor of x in [first, last], or last + 1 when there is none.
// Needs 1 <= x <= 2^31 and first >= 1. The divisions are of 32 bits, which
// are the cheap ones: every candidate and cofactor tried is at most the root.
std::int64_t first_divisor(std::uint32_t x, std::int64_t first, std::int64_t last) {
  // An odd value has odd divisors only: its even candidates and cofactors are
  // decided without a division.
  const std::int64_t step = x % 2 == 0 ? 1 : 2;
  if (step == 2 && first % 2 == 0) ++first;
  if (first > last) return last + 1;
  const std::uint32_t root = integer_root(x);
  const std::int64_t tried_last = std::min<std::int64_t>(root, last);
  for (std::int64_t d = first; d <= tried_last; d += step) {
    if (x % static_cast<std::uint32_t>(d) == 0) return d;
  }
  // Above the root, d = x / q for a q that divides x, and d grows as q falls:
  // d >= first exactly when q <= x / first, d > root when q <= x / (root + 1),
  // and d <= last when q >= x / last, rounded up.
  std::int64_t from = std::min<std::int64_t>(root, x / std::max<std::int64_t>(first, root + 1));
  if (step == 2 && from % 2 == 0) --from;
  const std::int64_t down_to = (x + last - 1) / last;
  for (std::int64_t q = from; q >= down_to; q -= step) {
    if (x % static_cast<std::uint32_t>(q) == 0) return x / q;
  }
  return last + 1;
}

}  // namespace

std::int64_t first_common_divisor(std::int32_t a, std::int32_t b, std::int64_t first,
                                  std::int64_t last) {
  // A divisor of both is a divisor of either: the divisors of an odd one, if
  // there is one, are the fewer to go through.
  const bool a_first = magnitude(a) % 2 == 1;
  const std::uint32_t x = magnitude(a_first ? a : b);
  const std::uint32_t y = magnitude(a_first ? b : a);
  for (std::int64_t d = first_divisor(x, first, last); d <= last;
       d = first_divisor(x, d + 1, last)) {
    if (y % static_cast<std::uint32_t>(d) == 0) return d;
  }
  return last + 1;
}

std::int64_t first_divisor_of_either(std::int32_t a, std::int32_t b, std::int64_t first,
                                     std::int64_t last) {
  // A divisor of b counts only below the first one of a.
  const std::int64_t of_a = first_divisor(magnitude(a), first, last);
  return first_divisor(magnitude(b), first, of_a - 1);
}
