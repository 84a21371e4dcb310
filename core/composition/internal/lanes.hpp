#pragma once
// Two doubles in one SSE2 register, for kernels that compute several windows side by side. Every
// lane goes through the same IEEE operations, in the same order, as a scalar computation of its
// window, so a lane's result is bit-identical to the scalar one.
//   NeumaierPair sum;
//   sum.add(load_pair(values + k));   // two windows, one element each
//   Pair mean = sum.total() / splat(n);
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmar::composition::internal {

typedef double Pair __attribute__((vector_size(16)));
// All ones in a lane where a comparison holds, zero elsewhere.
typedef std::int64_t PairMask __attribute__((vector_size(16)));

[[nodiscard]] inline Pair load_pair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[nodiscard]] inline Pair splat(double x) { return Pair{x, x}; }

[[nodiscard]] inline PairMask bits(Pair v) { return __builtin_bit_cast(PairMask, v); }
[[nodiscard]] inline Pair from_bits(PairMask m) { return __builtin_bit_cast(Pair, m); }

// |v|, by clearing the sign bits as std::abs does.
[[nodiscard]] inline Pair abs(Pair v) { return from_bits(bits(v) & 0x7fff'ffff'ffff'ffffLL); }

// a where the mask is set, b elsewhere.
[[nodiscard]] inline Pair select(PairMask mask, Pair a, Pair b) { return from_bits((bits(a) & mask) | (bits(b) & ~mask)); }

// NeumaierSum in each lane.
struct NeumaierPair {
  Pair sum{};
  Pair correction{};

  void add(Pair x) {
    Pair t = sum + x;
    PairMask sum_larger = abs(sum) >= abs(x);
    Pair larger = select(sum_larger, sum, x);
    Pair smaller = select(sum_larger, x, sum);
    correction += (larger - t) + smaller;
    sum = t;
  }
  // add() for terms whose sign bits are clear, which keeps the sum's clear too: |s| >= |x| is then
  // s >= x, and the larger and smaller of the two are their maximum and minimum.
  void add_non_negative(Pair x) {
    Pair t = sum + x;
    Pair larger = x > sum ? x : sum;
    Pair smaller = x < sum ? x : sum;
    correction += (larger - t) + smaller;
    sum = t;
  }
  [[nodiscard]] Pair total() const { return sum + correction; }
};

}  // namespace velmar::composition::internal
