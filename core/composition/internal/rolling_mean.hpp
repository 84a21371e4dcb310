#pragma once
// The compensated rolling mean of a window of p observations, every one known: each position
// removes the leaving observation from the sum and adds the entering one, in the order given, as
// NeumaierSum::remove and NeumaierSum::add do, and its mean is sum.total() / p.
//   NeumaierSum sum;                                   // the first window, added in order
//   for (std::size_t i = 0; i < p; ++i) sum.add(v[i]);
//   out[p - 1] = sum.total() / p;
//   rolling_means(v, out, p, n, p, sum);               // positions p … n - 1
#include <cstddef>
#include <cstdint>

#include "composition/series_kernels.hpp"

namespace velmar::composition::internal {

// The order of the two steps that move a window on by one position.
enum class WindowStep : std::uint8_t { remove_then_add, add_then_remove };

// Writes out[i] for every i in [from, n) and leaves in `sum` the state after position n - 1;
// needs from >= p. Bit-identical to the plain loop of the two steps and total.
void rolling_means(const double* v, double* out, std::size_t from, std::size_t n, std::size_t p, NeumaierSum& sum,
                   WindowStep step_order = WindowStep::remove_then_add);

}  // namespace velmar::composition::internal
