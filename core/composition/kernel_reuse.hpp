#pragma once
// Results of the costly series kernels, kept while a KernelReuse lives on the thread: a kernel
// asked again with the same settings over an input of the same bits answers its kept result, so
// evaluations that share work (both Bollinger bands compute the same window deviations) do it
// once. The kernels are deterministic: a kept result has the bits a new one would have.
//   composition::KernelReuse reuse;  // this thread, until the end of the scope
//   for (...) execute_definition(registry, kind, inputs, params);
//   Observations sd = reuse_kernel({KernelFamily::window_statistic, 2, p}, values,
//                                  [&] { return window_statistic_values(values, p, statistic); });
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "composition/observations.hpp"

namespace velmar::composition {

// The kernels that can be kept: window statistics, window means, and the kernels of a series and
// a period (the moving averages, lags and runs).
enum class KernelFamily : std::uint8_t { window_statistic, window_mean, period };

// A kernel and its settings: the variant within the family, a period and a second setting
// (a factor's bits, for example).
struct KernelKey {
  KernelFamily family{};
  std::uint32_t variant = 0;
  std::uint64_t period = 0;
  std::uint64_t setting = 0;
  friend bool operator==(const KernelKey&, const KernelKey&) = default;
};

class KernelReuse {
 public:
  // Becomes the thread's scope unless one is already active, which then stays the one.
  KernelReuse();
  ~KernelReuse();
  KernelReuse(const KernelReuse&) = delete;
  KernelReuse& operator=(const KernelReuse&) = delete;

  // The active scope of this thread; null when none is.
  [[nodiscard]] static KernelReuse* active();
  // The result kept for the kernel over an input of these bits; null when none is.
  [[nodiscard]] const Observations* find(const KernelKey& key, const Observations& input) const;
  // Keeps a result, while fewer than kMaxKept are kept.
  void keep(const KernelKey& key, const Observations& input, const Observations& output);

  // Bounds the memory a scope holds: a chart's eight indicators ask for fewer kernels.
  static constexpr std::size_t kMaxKept = 64;

 private:
  struct Kept {
    KernelKey key;
    Observations input;  // shares the caller's buffer, which no change can then reach
    Observations output;
  };
  std::vector<Kept> kept_;
  bool registered_ = false;
};

// compute() — an Observations or a Result<Observations> — or the result the active scope kept for
// this kernel and input; a failure is not kept.
template <class Compute>
auto reuse_kernel(const KernelKey& key, const Observations& input, Compute compute) -> std::invoke_result_t<Compute> {
  KernelReuse* reuse = KernelReuse::active();
  if (reuse == nullptr) return compute();
  if (const Observations* kept = reuse->find(key, input)) return *kept;
  auto result = compute();
  if constexpr (std::same_as<decltype(result), Observations>) {
    reuse->keep(key, input, result);
  } else {
    if (result) reuse->keep(key, input, *result);
  }
  return result;
}

}  // namespace velmar::composition
