#include "divisor_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

// Remainders without division
// ---------------------------
// The scans keep, for each of K consecutive candidates d (K lanes; K = 1 in
// the scalar form), the exact remainder r and quotient q of x by d. Moving a
// lane on from d to d + K needs no division: x = q (d + K) + (r - K q), and
// when r - K q is negative the quotient has dropped, by exactly one, so
// x = (q - 1)(d + K) + (r - K q + d + K).
//
// The quotient drops by at most one over K candidates once d * d exceeds
// K * x: then x / d - x / (d + K) = K x / (d (d + K)) < 1. Below that the
// scans divide, candidate by candidate. Every remainder is thus exact integer
// arithmetic, whatever the hardware, and every candidate is tested, in order.
//
// The lanes hold r - 1 rather than r, so that one sign tells both things that
// need a closer look: after the subtraction, r - K q - 1 is -1 exactly where
// d + K divides x (a hit), below -1 where the quotient dropped (a borrow),
// and not negative everywhere else, which over the top of the range is
// nearly everywhere. The stepping loop therefore only subtracts, and tests
// the signs of all lanes of all carried values at once; a block in which a
// lane is negative is settled exactly (the borrows applied, the hits looked
// for) before the loop goes on, so no block is passed with a borrow left
// owing. The deferred borrow changes no remainder: it is the same
// correction, made in the same block, only skipped where it adds nothing.
// With d * d > K x, K q < d, so r - K q - 1 lies between -d - 1 and d, and
// r - 1 after the correction between -1 and d + K: signed 32 bits hold both
// while the candidates stay below 2^31.
//
// The scalar form tests a group of candidates with one branch in the same
// way: each candidate's remainder is carried from the one before it, and
// only a group in which one of them is zero or below is gone through again
// one candidate at a time, from the remainders it started with.

namespace {

#define SOMMA_INLINE __attribute__((always_inline)) inline

enum class Wanted { both, either };

std::uint32_t magnitude(std::int32_t value) {
  return static_cast<std::uint32_t>(std::llabs(value));
}

// The least d with d * d > lanes * x: from there on, lanes that many apart
// step without dividing, for values of magnitude at most x. The square root
// is only a first guess; the loops make the answer exact.
std::int64_t first_stepping_candidate(std::uint32_t x, std::uint32_t lanes) {
  const std::int64_t limit = std::int64_t{lanes} * x;
  auto d = static_cast<std::int64_t>(std::sqrt(static_cast<double>(limit)));
  while (d * d <= limit) ++d;
  while (d > 1 && (d - 1) * (d - 1) > limit) --d;
  return d;
}

template <Wanted wanted>
SOMMA_INLINE bool is_hit(std::uint32_t remainder_x, std::uint32_t remainder_y) {
  if constexpr (wanted == Wanted::both) return (remainder_x | remainder_y) == 0;
  return remainder_x == 0 || remainder_y == 0;
}

// Divides, candidate by candidate, from candidate to last (at most 2^31,
// which still fits in 32 unsigned bits).
template <Wanted wanted>
SOMMA_INLINE std::int64_t divide_each(std::uint32_t x, std::uint32_t y, std::int64_t candidate,
                                      std::int64_t last) {
  for (; candidate <= last; ++candidate) {
    const auto d = static_cast<std::uint32_t>(candidate);
    if (is_hit<wanted>(x % d, y % d)) return candidate;
  }
  return candidate;
}

// Which values a scan carries. For a common divisor only the smaller value
// is carried: a candidate that does not divide it does not divide both, and
// the other value is divided only where it does, as `a % d == 0 && b % d ==
// 0` divides b only where a % d is 0. For a divisor of either, both are.
template <Wanted wanted>
struct Carried {
  std::uint32_t x;  // carried
  std::uint32_t y;  // carried too for either; divided at x's hits for both

  // The largest carried value, for where stepping starts.
  std::uint32_t bound() const { return wanted == Wanted::both ? x : std::max(x, y); }
};

template <Wanted wanted>
Carried<wanted> carried(std::int32_t a, std::int32_t b) {
  const std::uint32_t x = magnitude(a);
  const std::uint32_t y = magnitude(b);
  if constexpr (wanted == Wanted::both) return {std::min(x, y), std::max(x, y)};
  return {x, y};
}

// ---- one candidate at a time -------------------------------------------------

// A value's remainder less one and its quotient, for one candidate.
struct Lane {
  std::int32_t below;  // r - 1: -1 at a hit
  std::uint32_t drop;  // q
};

SOMMA_INLINE Lane start_lane(std::uint32_t x, std::uint32_t d) {
  return {static_cast<std::int32_t>(x % d) - 1, x / d};
}

SOMMA_INLINE void step(Lane& lane) { lane.below -= static_cast<std::int32_t>(lane.drop); }

// Applies a borrow owed at the candidate d.
SOMMA_INLINE void settle(Lane& lane, std::uint32_t d) {
  if (lane.below < -1) {
    lane.below += static_cast<std::int32_t>(d);
    --lane.drop;
  }
}

// The scan for processors without vector instructions, whose compilers would
// otherwise emulate the lanes one by one: the same method with K = 1, in 32
// bits, so that it is cheap on 32-bit processors too. Each candidate's
// remainders are carried from the one before; a group of kGroup candidates
// costs one branch when none of its remainders is zero or below, and a group
// in which one is gets its candidates settled one at a time.
template <Wanted wanted>
std::int64_t scalar_scan(std::int32_t a, std::int32_t b, std::int64_t first, std::int64_t last) {
  constexpr std::uint32_t kGroup = 4;
  constexpr bool kBoth = wanted == Wanted::both;
  // Stepping stops below 2^31, within 32 signed bits; 2^31 itself is divided.
  constexpr std::int64_t kLastStepped = (std::int64_t{1} << 31) - 1;
  const Carried<wanted> values = carried<wanted>(a, b);
  const std::int64_t divide_until = std::min(last, first_stepping_candidate(values.bound(), 1) - 1);
  std::int64_t candidate = divide_each<wanted>(values.x, values.y, first, divide_until);
  if (candidate <= divide_until) return candidate;

  const std::int64_t last_stepped = std::min(last, kLastStepped);
  if (candidate > last_stepped) return divide_each<wanted>(values.x, values.y, candidate, last);
  auto d = static_cast<std::uint32_t>(candidate);
  const auto end = static_cast<std::uint32_t>(last_stepped);
  Lane x = start_lane(values.x, d);
  Lane y = kBoth ? Lane{0, 0} : start_lane(values.y, d);
  const auto is_hit = [&] {
    if constexpr (kBoth) return x.below == -1 && values.y % d == 0;
    return x.below == -1 || y.below == -1;
  };
  if (is_hit()) return d;
  for (;;) {
    while (end - d >= kGroup) {
      Lane group_x = x, group_y = y;
      std::int32_t signs = 0;
      for (std::uint32_t j = 0; j < kGroup; ++j) {
        step(group_x);
        signs |= group_x.below;
        if constexpr (!kBoth) {
          step(group_y);
          signs |= group_y.below;
        }
      }
      if (signs < 0) break;
      x = group_x;
      y = group_y;
      d += kGroup;
    }
    const std::uint32_t closer = std::min(kGroup, end - d);
    if (closer == 0) break;
    for (std::uint32_t j = 0; j < closer; ++j) {
      ++d;
      step(x);
      step(y);
      if ((x.below | y.below) >= 0) continue;
      settle(x, d);
      settle(y, d);
      if (is_hit()) return d;
    }
  }
  return divide_each<wanted>(values.x, values.y, std::int64_t{d} + 1, last);
}

// ---- blocks of lanes in vector instructions ---------------------------------

// Lanes of 32 bits, kVectorLanes to a vector: 4 for SSE2, which every x86-64
// has, and for NEON, which every arm64 has; 8 for AVX2.
template <std::uint32_t kVectorLanes>
struct VectorTypes;

template <>
struct VectorTypes<4> {
  typedef std::uint32_t Vector __attribute__((vector_size(16)));
  typedef std::int32_t SignedVector __attribute__((vector_size(16)));

  // Whether the sign bit of any lane is set.
  static SOMMA_INLINE bool any_negative(const Vector& lanes) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(lanes)) != 0;
#else
    typedef std::uint64_t Halves __attribute__((vector_size(16)));
    const auto halves = reinterpret_cast<Halves>(lanes);
    return ((halves[0] | halves[1]) & 0x8000000080000000u) != 0;
#endif
  }
};

#if defined(__x86_64__)
template <>
struct VectorTypes<8> {
  typedef std::uint32_t Vector __attribute__((vector_size(32)));
  typedef std::int32_t SignedVector __attribute__((vector_size(32)));

  __attribute__((target("avx2"))) static inline bool any_negative(const Vector& lanes) {
    const auto bits = reinterpret_cast<__m256>(lanes);
    return _mm256_testz_ps(bits, bits) == 0;
  }
};
#endif

// A block of candidates is two vectors of lanes, which also gives the
// processor two independent chains to work on. Vectors are passed by
// reference throughout, as nowhere but inside the scans is AVX2 enabled.
template <std::uint32_t kVectorLanes>
struct Block {
  using Types = VectorTypes<kVectorLanes>;
  using Vector = typename Types::Vector;
  using SignedVector = typename Types::SignedVector;
  static constexpr std::uint32_t kLanes = 2 * kVectorLanes;

  // The lanes of one value, for the candidates base + j.
  struct Lanes {
    Vector low_below, high_below;  // x mod d - 1, for j below kVectorLanes and from it
    Vector low_drop, high_drop;    // kLanes * (x / d): how far each drops next
  };

  static SOMMA_INLINE void start(std::uint32_t x, std::uint32_t base, Lanes& lanes) {
    for (std::uint32_t j = 0; j < kVectorLanes; ++j) {
      const std::uint32_t low = base + j;
      const std::uint32_t high = low + kVectorLanes;
      lanes.low_below[j] = x % low - 1;
      lanes.high_below[j] = x % high - 1;
      lanes.low_drop[j] = x / low * kLanes;
      lanes.high_drop[j] = x / high * kLanes;
    }
  }

  // The hot step: subtract only.
  static SOMMA_INLINE void step(Lanes& lanes) {
    lanes.low_below -= lanes.low_drop;
    lanes.high_below -= lanes.high_drop;
  }

  static SOMMA_INLINE void signs(const Lanes& lanes, Vector& into) {
    into |= lanes.low_below | lanes.high_below;
  }

  // Applies the borrows owed at the candidates d.
  static SOMMA_INLINE void settle(Vector& below, Vector& drop, const Vector& d) {
    const auto borrow = reinterpret_cast<Vector>(reinterpret_cast<SignedVector>(below) < -1);
    below += borrow & d;
    drop -= borrow & kLanes;
  }

  static SOMMA_INLINE void settle(Lanes& lanes, std::uint32_t base) {
    Vector low_d, high_d;
    for (std::uint32_t j = 0; j < kVectorLanes; ++j) {
      low_d[j] = base + j;
      high_d[j] = base + kVectorLanes + j;
    }
    settle(lanes.low_below, lanes.low_drop, low_d);
    settle(lanes.high_below, lanes.high_drop, high_d);
  }

  static SOMMA_INLINE bool is_hit(const Lanes& lanes, std::uint32_t j) {
    const std::uint32_t below = j < kVectorLanes ? lanes.low_below[j]
                                                 : lanes.high_below[j - kVectorLanes];
    return below == ~std::uint32_t{0};
  }
};

template <Wanted wanted, std::uint32_t kVectorLanes>
SOMMA_INLINE std::int64_t vector_scan(std::int32_t a, std::int32_t b, std::int64_t first,
                                      std::int64_t last) {
  using B = Block<kVectorLanes>;
  using Vector = typename B::Vector;
  constexpr std::uint32_t kLanes = B::kLanes;
  constexpr bool kBoth = wanted == Wanted::both;
  // Blocks start no later than this, so that their candidates and the next
  // block's stay below 2^31, within 32 signed bits.
  constexpr std::int64_t kLastBlockStart = (std::int64_t{1} << 31) - 2 * kLanes;

  const Carried<wanted> values = carried<wanted>(a, b);
  const std::int64_t divide_until =
      std::min(last, first_stepping_candidate(values.bound(), kLanes) - 1);
  std::int64_t candidate = divide_each<wanted>(values.x, values.y, first, divide_until);
  if (candidate <= divide_until) return candidate;

  const std::int64_t last_block = std::min(last - (kLanes - 1), kLastBlockStart);
  if (candidate > last_block) return divide_each<wanted>(values.x, values.y, candidate, last);
  auto base = static_cast<std::uint32_t>(candidate);
  const auto final_base = static_cast<std::uint32_t>(last_block);
  typename B::Lanes x, y;
  B::start(values.x, base, x);
  if constexpr (!kBoth) B::start(values.y, base, y);

  // The first hit in the block at base, once its borrows are settled; -1 when
  // there is none.
  const auto settle_block = [&]() -> std::int64_t {
    B::settle(x, base);
    if constexpr (!kBoth) B::settle(y, base);
    for (std::uint32_t j = 0; j < kLanes; ++j) {
      if constexpr (kBoth) {
        if (B::is_hit(x, j) && values.y % (base + j) == 0) return base + j;
      } else {
        if (B::is_hit(x, j) || B::is_hit(y, j)) return base + j;
      }
    }
    return -1;
  };
  const auto any_negative = [&] {
    Vector signs{};
    B::signs(x, signs);
    if constexpr (!kBoth) B::signs(y, signs);
    return B::Types::any_negative(signs);
  };

  for (;;) {
    if (any_negative()) {
      const std::int64_t hit = settle_block();
      if (hit >= 0) return hit;
    }
    if (final_base - base < kLanes) break;
    base += kLanes;
    B::step(x);
    if constexpr (!kBoth) B::step(y);
  }
  return divide_each<wanted>(values.x, values.y, std::int64_t{base} + kLanes, last);
}

// ---- choosing the form ---------------------------------------------------------

// Lanes in vector instructions where the target has them (SSE2 on x86-64,
// NEON on arm64), and AVX2 on top where the processor has it, chosen at run
// time; one candidate at a time on every other target, where vectors would
// be emulated. SOMMA_SCANS_VECTOR and SOMMA_SCANS_SCALAR force a form, for
// the tests.
#if defined(SOMMA_SCANS_SCALAR)
#define SOMMA_VECTOR_SCANS 0
#elif defined(SOMMA_SCANS_VECTOR) || defined(__SSE2__) || defined(__ARM_NEON)
#define SOMMA_VECTOR_SCANS 1
#else
#define SOMMA_VECTOR_SCANS 0
#endif

#if SOMMA_VECTOR_SCANS && defined(__x86_64__) && defined(__GNUC__) && !defined(SOMMA_SCANS_VECTOR)
#define SOMMA_AVX2_SCANS 1

template <Wanted wanted>
__attribute__((target("avx2"))) std::int64_t avx2_scan(std::int32_t a, std::int32_t b,
                                                       std::int64_t first, std::int64_t last) {
  return vector_scan<wanted, 8>(a, b, first, last);
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

template <Wanted wanted>
std::int64_t dispatch(std::int32_t a, std::int32_t b, std::int64_t first, std::int64_t last) {
#if defined(SOMMA_AVX2_SCANS)
  if (has_avx2()) return avx2_scan<wanted>(a, b, first, last);
#endif
#if SOMMA_VECTOR_SCANS
  return vector_scan<wanted, 4>(a, b, first, last);
#else
  return scalar_scan<wanted>(a, b, first, last);
#endif
}

}  // namespace

std::int64_t first_common_divisor(std::int32_t a, std::int32_t b, std::int64_t first,
                                  std::int64_t last) {
  return dispatch<Wanted::both>(a, b, first, last);
}

std::int64_t first_divisor_of_either(std::int32_t a, std::int32_t b, std::int64_t first,
                                     std::int64_t last) {
  return dispatch<Wanted::either>(a, b, first, last);
}
