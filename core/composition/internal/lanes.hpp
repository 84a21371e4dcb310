#pragma once
// Doubles in one vector register, for kernels that compute several windows side by side: two in an
// SSE2 register (Pair), four in an AVX2 one (Quad). Every lane goes through the same IEEE
// operations, in the same order, as a scalar computation of its window, so a lane's result is
// bit-identical to the scalar one whatever the width.
//   NeumaierLanes<V> sum;
//   sum.add(load<V>(values + k));   // one element each of lane_count<V> windows
//   V mean = sum.total() / splat<V>(n);
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

// Vectors of four doubles pass between functions only when all of them are inlined into one
// compiled for AVX2 (see with_widest_lanes), so the ABI of passing them never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace velmar::composition::internal {

typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));
// All ones in a lane where a comparison holds, zero elsewhere.
template <class V>
using MaskOf = decltype(V{} < V{});
using PairMask = MaskOf<Pair>;

template <class V>
inline constexpr std::size_t lane_count = sizeof(V) / sizeof(double);

template <class V = Pair>
[[nodiscard]] inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// v, held in a register: a loaded vector that more than one instruction uses is otherwise loaded
// again as a memory operand of each.
[[gnu::target("avx")]] [[nodiscard]] inline Quad in_register(Quad v) {
  asm("" : "+x"(v));
  return v;
}

template <class V = Pair>
[[nodiscard]] inline V splat(double x) {
  V v;
  for (std::size_t i = 0; i < lane_count<V>; ++i) v[i] = x;
  return v;
}

template <class V>
[[nodiscard]] inline MaskOf<V> bits(const V& v) {
  return __builtin_bit_cast(MaskOf<V>, v);
}

// |v|, by clearing the sign bits as std::abs does.
template <class V>
[[nodiscard]] inline V abs(const V& v) {
  return __builtin_bit_cast(V, bits(v) & 0x7fff'ffff'ffff'ffffLL);
}

// a where the mask is set, b elsewhere.
template <class V>
[[nodiscard]] inline V select(const MaskOf<V>& mask, const V& a, const V& b) {
  return __builtin_bit_cast(V, (bits(a) & mask) | (bits(b) & ~mask));
}

// std::sqrt of each lane: both round correctly.
[[nodiscard]] inline Pair sqrt(const Pair& v) { return _mm_sqrt_pd(v); }
[[gnu::target("avx")]] [[nodiscard]] inline Quad sqrt(const Quad& v) { return _mm256_sqrt_pd(v); }

// std::floor of each lane.
[[gnu::target("avx")]] [[nodiscard]] inline Quad floor(const Quad& v) { return _mm256_floor_pd(v); }

// a·b - product in each lane, rounded once: for product = a·b rounded, its exact rounding error
// (short of underflow). With AVX2 only, whose width comes with FMA.
[[gnu::target("avx2,fma")]] [[nodiscard]] inline Quad product_error(const Quad& a, const Quad& b, const Quad& product) {
  return _mm256_fmsub_pd(a, b, product);
}
[[gnu::target("avx2,fma")]] [[nodiscard]] inline double product_error(double a, double b, double product) {
  return _mm_cvtsd_f64(_mm_fmsub_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(product)));
}

// Bit l set where lane l of the mask is set.
[[nodiscard]] inline std::uint32_t lane_bits(const MaskOf<Pair>& mask) {
  return static_cast<std::uint32_t>(_mm_movemask_pd(__builtin_bit_cast(Pair, mask)));
}
[[gnu::target("avx")]] [[nodiscard]] inline std::uint32_t lane_bits(const MaskOf<Quad>& mask) {
  return static_cast<std::uint32_t>(_mm256_movemask_pd(__builtin_bit_cast(Quad, mask)));
}

// One byte per lane, for flags that go with the lanes of V.
template <std::size_t kLanes>
struct BytesOf;
template <>
struct BytesOf<2> {
  typedef std::uint8_t type __attribute__((vector_size(2)));
};
template <>
struct BytesOf<4> {
  typedef std::uint8_t type __attribute__((vector_size(4)));
};
template <class V>
using LaneBytes = typename BytesOf<lane_count<V>>::type;

template <class V>
[[nodiscard]] LaneBytes<V> load_bytes(const std::uint8_t* p) {
  LaneBytes<V> bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes;
}

// 1 where the byte is not 0, 0 where it is.
template <class V>
[[nodiscard]] LaneBytes<V> as_flags(const LaneBytes<V>& bytes) {
  return __builtin_bit_cast(LaneBytes<V>, (bytes != LaneBytes<V>{}) & 1);
}

// All ones in the lanes whose byte is not 0.
template <class V>
[[nodiscard]] MaskOf<V> lanes_where(const LaneBytes<V>& bytes) {
  return __builtin_convertvector(bytes, MaskOf<V>) != MaskOf<V>{};
}

// x > y for values whose sign bits are clear, except on NaNs. With AVX2 it compares their bit
// patterns, which order as the values do, as 64-bit integers: off the floating-point adder, which
// the sums keep busy. SSE2 has no such comparison.
template <class V>
[[nodiscard]] MaskOf<V> non_negative_greater(const V& x, const V& y) {
  if constexpr (lane_count<V> == 4) {
    return bits(x) > bits(y);
  } else {
    return x > y;
  }
}

// NeumaierSum in each lane.
template <class V>
struct NeumaierLanes {
  V sum{};
  V correction{};

  void add(const V& x) {
    V t = sum + x;
    MaskOf<V> sum_larger = abs(sum) >= abs(x);
    V larger = select(sum_larger, sum, x);
    V smaller = select(sum_larger, x, sum);
    correction += (larger - t) + smaller;
    sum = t;
  }
  // add() for terms whose sign bits are clear, which keeps the sum's clear too: |s| >= |x| is then
  // s >= x, and the larger and smaller of the two are their maximum and minimum.
  void add_non_negative(const V& x) {
    V t = sum + x;
    V larger = x > sum ? x : sum;
    V smaller = x < sum ? x : sum;
    correction += (larger - t) + smaller;
    sum = t;
  }
  // add_non_negative() where every NaN among the terms and sums has the same bits, so that which
  // of two NaNs an operation passes on does not matter: the larger addend is then picked by one
  // comparison, and the smaller is the other one.
  void add_non_negative_ordered(const V& x) {
    V t = sum + x;
    MaskOf<V> x_larger = non_negative_greater(x, sum);
    V larger = x_larger ? x : sum;
    V smaller = x_larger ? sum : x;
    correction += (larger - t) + smaller;
    sum = t;
  }
  [[nodiscard]] V total() const { return sum + correction; }
};

// The vector type a kernel body runs with.
template <class V>
struct LaneType {
  using type = V;
};

enum class LaneWidth { sse2, avx2 };

// The width with_widest_lanes uses: AVX2 where the CPU has it (with FMA, as every CPU with AVX2
// has). Tests set it to compare both.
LaneWidth& lane_width();

// body(LaneType<Quad>{}), with everything it calls inlined and compiled for AVX2 and FMA.
template <class Body>
[[gnu::target("avx2,fma"), gnu::flatten]] auto with_avx2(Body& body) {
  return body(LaneType<Quad>{});
}

// body(LaneType<V>{}) with the widest vectors of lane_width().
template <class Body>
auto with_widest_lanes(Body body) {
  return lane_width() == LaneWidth::avx2 ? with_avx2(body) : body(LaneType<Pair>{});
}

}  // namespace velmar::composition::internal
