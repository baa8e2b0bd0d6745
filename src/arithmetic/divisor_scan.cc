#include "divisor_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Remainders without division
// ---------------------------
// The scans keep, for a block of kLanes consecutive candidates d = base + j,
// the exact remainder r and quotient q of x by each. Moving the block on by
// kLanes needs no division: x = q (d + kLanes) + (r - kLanes q), and when
// that remainder is negative the quotient has dropped, by exactly one, so
// x = (q - 1)(d + kLanes) + (r - kLanes q + d + kLanes).
//
// The quotient drops by at most one over kLanes candidates once d * d exceeds
// kLanes * x: then x / d - x / (d + kLanes) = kLanes x / (d (d + kLanes)) < 1.
// Below that the scans divide, candidate by candidate. Every remainder is
// thus exact integer arithmetic, whatever the hardware, and every candidate
// is tested, in order; the lanes only let a whole block be tested at once,
// with no exit inside it, in vector instructions.

namespace {

#define SOMMA_INLINE __attribute__((always_inline)) inline

enum class Wanted { both, either };

// Lanes of 32 bits, kVectorLanes to a vector: 4 for SSE2, which every x86-64
// has (and other targets have an equivalent of), 8 for AVX2.
template <std::uint32_t kVectorLanes>
struct VectorTypes;

template <>
struct VectorTypes<4> {
  typedef std::uint32_t Vector __attribute__((vector_size(16)));
  typedef std::int32_t SignedVector __attribute__((vector_size(16)));

  // Whether any lane of the mask is set.
  static SOMMA_INLINE bool any(const SignedVector& mask) {
#if defined(__x86_64__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)) != 0;
#else
    typedef std::uint64_t Halves __attribute__((vector_size(16)));
    const auto halves = reinterpret_cast<Halves>(mask);
    return (halves[0] | halves[1]) != 0;
#endif
  }
};

#if defined(__x86_64__)
template <>
struct VectorTypes<8> {
  typedef std::uint32_t Vector __attribute__((vector_size(32)));
  typedef std::int32_t SignedVector __attribute__((vector_size(32)));

  __attribute__((target("avx2"))) static inline bool any(const SignedVector& mask) {
    const auto bits = reinterpret_cast<__m256i>(mask);
    return _mm256_testz_si256(bits, bits) == 0;
  }
};
#endif

// A block of candidates is two vectors of lanes, which also gives the
// processor two independent chains to work on.
template <std::uint32_t kVectorLanes>
struct Block {
  using Vector = typename VectorTypes<kVectorLanes>::Vector;
  using SignedVector = typename VectorTypes<kVectorLanes>::SignedVector;
  static constexpr std::uint32_t kLanes = 2 * kVectorLanes;

  // The lanes of one value, for the candidates base + j.
  struct Lanes {
    Vector low_remainder, high_remainder;  // x mod d, for j below kVectorLanes and from it
    Vector low_drop, high_drop;            // kLanes * (x / d): how far each remainder drops next
  };

  static SOMMA_INLINE void start(std::uint32_t x, std::uint32_t base, Lanes& lanes) {
    for (std::uint32_t j = 0; j < kVectorLanes; ++j) {
      const std::uint32_t low = base + j;
      const std::uint32_t high = low + kVectorLanes;
      lanes.low_remainder[j] = x % low;
      lanes.high_remainder[j] = x % high;
      lanes.low_drop[j] = x / low * kLanes;
      lanes.high_drop[j] = x / high * kLanes;
    }
  }

  // Moves lanes from d to next = d + kLanes. The remainder less kLanes q lies
  // between -kLanes q and d, well inside 32 signed bits, so its sign bit tells
  // whether the quotient dropped.
  static SOMMA_INLINE void step(Vector& remainder, Vector& drop, const Vector& next) {
    const Vector dropped = remainder - drop;
    const auto borrow = reinterpret_cast<Vector>(reinterpret_cast<SignedVector>(dropped) >> 31);
    remainder = dropped + (borrow & next);
    drop -= borrow & kLanes;
  }

  static SOMMA_INLINE void step(Lanes& lanes, const Vector& low_next, const Vector& high_next) {
    step(lanes.low_remainder, lanes.low_drop, low_next);
    step(lanes.high_remainder, lanes.high_drop, high_next);
  }

  // All ones in each lane that holds a hit.
  template <Wanted wanted>
  static SOMMA_INLINE void mark_hits(const Vector& x, const Vector& y, SignedVector& hits) {
    if constexpr (wanted == Wanted::both) {
      hits = (x | y) == 0;
    } else {
      hits = (x == 0) | (y == 0);
    }
  }

  static SOMMA_INLINE bool any(const SignedVector& low, const SignedVector& high) {
    return VectorTypes<kVectorLanes>::any(low | high);
  }

  static SOMMA_INLINE std::uint32_t first(const SignedVector& low, const SignedVector& high) {
    for (std::uint32_t j = 0; j < kVectorLanes; ++j) {
      if (low[j] != 0) return j;
    }
    std::uint32_t j = 0;
    while (high[j] == 0) ++j;
    return kVectorLanes + j;
  }
};

std::uint32_t magnitude(std::int32_t value) {
  return static_cast<std::uint32_t>(std::llabs(value));
}

// The least d with d * d > lanes * x: from there on, blocks of that many
// lanes step without dividing, for values of magnitude at most x. The square
// root is only a first guess; the loops make the answer exact.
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

template <Wanted wanted, std::uint32_t kVectorLanes>
SOMMA_INLINE std::int64_t scan(std::int32_t a, std::int32_t b, std::int64_t first,
                               std::int64_t last) {
  using B = Block<kVectorLanes>;
  constexpr std::uint32_t kLanes = B::kLanes;
  // Blocks start no later than this, so that their candidates and the next
  // block's stay below 2^31, within 32 signed bits.
  constexpr std::int64_t kLastBlockStart = (std::int64_t{1} << 31) - 2 * kLanes;

  const std::uint32_t x = magnitude(a);
  const std::uint32_t y = magnitude(b);
  const std::int64_t divide_until =
      std::min(last, first_stepping_candidate(std::max(x, y), kLanes) - 1);
  std::int64_t candidate = divide_each<wanted>(x, y, first, divide_until);
  if (candidate <= divide_until) return candidate;

  const std::int64_t last_block = std::min(last - (kLanes - 1), kLastBlockStart);
  if (candidate <= last_block) {
    auto base = static_cast<std::uint32_t>(candidate);
    typename B::Lanes lanes_x, lanes_y;
    B::start(x, base, lanes_x);
    B::start(y, base, lanes_y);
    typename B::Vector low_next, high_next;
    for (std::uint32_t j = 0; j < kVectorLanes; ++j) {
      low_next[j] = base + kLanes + j;
      high_next[j] = base + kLanes + kVectorLanes + j;
    }
    for (;;) {
      typename B::SignedVector low_hits, high_hits;
      B::template mark_hits<wanted>(lanes_x.low_remainder, lanes_y.low_remainder, low_hits);
      B::template mark_hits<wanted>(lanes_x.high_remainder, lanes_y.high_remainder, high_hits);
      if (B::any(low_hits, high_hits)) return base + B::first(low_hits, high_hits);
      base += kLanes;
      if (base > last_block) break;
      B::step(lanes_x, low_next, high_next);
      B::step(lanes_y, low_next, high_next);
      low_next += kLanes;
      high_next += kLanes;
    }
    candidate = base;
  }
  return divide_each<wanted>(x, y, candidate, last);
}

// AVX2 where the processor has it, chosen at run time; the portable form
// everywhere else.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(SOMMA_PORTABLE_SCANS)
#define SOMMA_HAS_AVX2_SCANS 1

template <Wanted wanted>
__attribute__((target("avx2"))) std::int64_t scan_avx2(std::int32_t a, std::int32_t b,
                                                       std::int64_t first, std::int64_t last) {
  return scan<wanted, 8>(a, b, first, last);
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

template <Wanted wanted>
std::int64_t dispatch(std::int32_t a, std::int32_t b, std::int64_t first, std::int64_t last) {
#ifdef SOMMA_HAS_AVX2_SCANS
  if (has_avx2()) return scan_avx2<wanted>(a, b, first, last);
#endif
  return scan<wanted, 4>(a, b, first, last);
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
