#include "divisor_scan.h"

std::int64_t first_common_divisor(std::int32_t a, std::int32_t b, std::int64_t first,
                                  std::int64_t last) {
  std::int64_t candidate = first;
  while (candidate <= last && (a % candidate != 0 || b % candidate != 0)) ++candidate;
  return candidate;
}

std::int64_t first_divisor_of_either(std::int32_t a, std::int32_t b, std::int64_t first,
                                     std::int64_t last) {
  std::int64_t candidate = first;
  while (candidate <= last && a % candidate != 0 && b % candidate != 0) ++candidate;
  return candidate;
}
