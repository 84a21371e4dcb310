#include "composition/series_kernels.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#include "composition/internal/element_wise.hpp"
#include "composition/internal/exact_window_kernels.hpp"
#include "composition/internal/exponential_mean.hpp"
#include "composition/internal/lanes.hpp"
#include "composition/internal/rolling_mean.hpp"
#include "composition/internal/window_groups.hpp"

namespace velmar::composition {

namespace {

using internal::lane;
using internal::splat;

// Applies `op` to every known value; `op` runs on the 0.0 of unknown positions too, whose result is
// dropped.
template <class Op>
Observations map_known(const Observations& values, Op op) {
  Observations out = Observations::for_overwrite(values.size());
  internal::map_values(values.values().data(), out.values().data(), values.size(), op);
  internal::keep_where_both_known(values, values, out);
  return out;
}

auto known_at(const Observations& values) {
  return [known = values.known().data()](std::size_t i) { return known[i] != 0; };
}

// `statistic(window)` for every full window of `width` known observations ending at t.
template <class Statistic>
Observations per_known_window(const Observations& values, std::size_t width, Statistic statistic) {
  Observations out = Observations::unknown(values.size());
  auto v = values.values();
  internal::for_each_full_window(values.size(), width, known_at(values),
                                 [&](std::size_t t) { out.set(t, statistic(v.subspan(t + 1 - width, width))); });
  return out;
}

// Windows computed side by side: four vectors of them.
constexpr std::size_t kVectors = 4;

// Population standard deviation about the compensated mean; 0 for a flat window, even when its
// computed mean is an ulp off.
Observations window_stdev_values(const Observations& values, std::size_t p) {
  const double* v = values.values().data();
  internal::ExactDeviations exact(v, values.size(), p);
  // The deviations of the windows of a group about their means, from compensated sums.
  auto compensated = [&](auto group, std::size_t first, const auto& means, internal::CoveredValues values) {
    using Group = decltype(group);
    using V = typename Group::Vector;
    std::array<V, Group::vectors> totals =
        internal::compensated_sums<Group>(p, internal::square_terms(values), [&, w = v + first](std::size_t k, std::size_t j) {
          V deviation = Group::at(w + k, j) - means[j];
          return deviation * deviation;
        });
    V zero{};
    V count = splat<V>(static_cast<double>(p));
#pragma GCC unroll 8
    for (V& total : totals) total = internal::sqrt((total < zero ? zero : total) / count);  // std::max(total, 0.0)
    return typename Group::Results{totals};
  };
  return internal::per_full_window<internal::ExactDeviations::kVectors>(values.size(), p, known_at(values), [&](auto group, std::size_t first) {
    using Group = decltype(group);
    using V = typename Group::Vector;
    // What the group's values hold, found once where the compensated sums need it.
    std::optional<internal::CoveredValues> covered;
    auto values = [&] { return covered ? *covered : *(covered = internal::covered_values<Group>(v, first, p)); };
    std::array<V, Group::vectors> means =
        exact.means().means(group, first, [&] { return internal::window_means<Group>(v, first, p, values()); });
    typename Group::Results r;
    std::uint32_t left = exact.deviations(group, first, means, r);
    if (left == internal::kAllWindows<Group>) {
      r = compensated(group, first, means, values());
    } else {
      for (; left != 0; left &= left - 1) {
        auto i = static_cast<std::size_t>(std::countr_zero(left));
        using One = internal::Single<V>;
        r.set(i, compensated(One{}, first + i, std::array<V, 1>{splat<V>(lane(means, i))},
                             internal::covered_values<One>(v, first + i, p))
                     .value[0][0]);
      }
    }
    for (std::uint32_t flat = internal::flat_windows<Group>(v, first, p); flat != 0; flat &= flat - 1) {
      r.set(static_cast<std::size_t>(std::countr_zero(flat)), 0.0);
    }
    return r;
  });
}

// The least-squares line of each window over x = 0 .. p - 1: its slope, or its value at the
// newest position when `end`.
Observations linreg_values(const Observations& values, std::size_t p, bool end) {
  const double* v = values.values().data();
  double n = static_cast<double>(p);
  double x_mean = (n - 1.0) / 2.0;
  // Σ (x - x̄)² depends on the width alone.
  double sxx = 0.0;
  for (std::size_t i = 0; i < p; ++i) {
    double dx = static_cast<double>(i) - x_mean;
    sxx += dx * dx;
  }
  internal::ExactMeans exact(v, values.size(), p);
  return internal::per_full_window<kVectors>(values.size(), p, known_at(values), [&](auto group, std::size_t first) {
    using Group = decltype(group);
    using V = typename Group::Vector;
    const double* w = v + first;
    std::array<V, Group::vectors> y_means = exact.means(group, first, [&] {
      return internal::window_means<Group>(v, first, p, internal::covered_values<Group>(v, first, p));
    });
    std::array<V, Group::vectors> sxy{};
    for (std::size_t i = 0; i < p; ++i) {
      V dx = splat<V>(static_cast<double>(i) - x_mean);
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) sxy[j] += dx * (Group::at(w + i, j) - y_means[j]);
    }
    typename Group::Results r;
    for (std::size_t i = 0; i < Group::windows; ++i) {
      double y_mean = lane(y_means, i);
      double slope = sxx == 0.0 ? 0.0 : lane(sxy, i) / sxx;
      r.set(i, end ? y_mean + (n - 1.0 - x_mean) * slope : slope);
    }
    return r;
  });
}

// The newer of two window elements when it is at least as large (small) as the older one: the
// trailing extreme is the newest element equal to it, which decides between -0.0 and +0.0. The
// choice is associative, so a window may be split into an older and a newer part. For finite
// values `a > b ? a : b` is that choice with b the newer, and compiles to maxsd (maxpd on vectors).
struct NewerMaximum {
  template <class T>
  static T pick(const T& older, const T& newer) {
    return older > newer ? older : newer;
  }
};
struct NewerMinimum {
  template <class T>
  static T pick(const T& older, const T& newer) {
    return older < newer ? older : newer;
  }
};

// Windows up to this width are folded element by element in vector lanes (p picks per window);
// longer ones take van Herk / Gil-Werman's three picks per position.
constexpr std::size_t kFoldedExtremeWidth = 32;

// out[t] = the extreme of v[t + 1 - p .. t] for t from p - 1 on, folded oldest first; four vectors
// of windows at a time, so that their picks do not wait for one another.
template <class Extreme>
void fold_window_extremes(const double* v, double* out, std::size_t n, std::size_t p) {
  internal::with_widest_lanes([&](auto lanes) {
    using V = typename decltype(lanes)::type;
    constexpr std::size_t kLanes = internal::lane_count<V>;
    constexpr std::size_t kVectors = 4;
    std::size_t t = p - 1;
    for (; t + kVectors * kLanes <= n; t += kVectors * kLanes) {
      const double* w = v + t + 1 - p;
      std::array<V, kVectors> extreme;
#pragma GCC unroll 4
      for (std::size_t j = 0; j < kVectors; ++j) extreme[j] = internal::load<V>(w + j * kLanes);
      for (std::size_t k = 1; k < p; ++k) {
#pragma GCC unroll 4
        for (std::size_t j = 0; j < kVectors; ++j) {
          extreme[j] = Extreme::pick(extreme[j], internal::load<V>(w + j * kLanes + k));
        }
      }
      std::memcpy(out + t, extreme.data(), sizeof extreme);
    }
    for (; t + kLanes <= n; t += kLanes) {
      const double* w = v + t + 1 - p;
      V extreme = internal::load<V>(w);
      for (std::size_t k = 1; k < p; ++k) extreme = Extreme::pick(extreme, internal::load<V>(w + k));
      std::memcpy(out + t, &extreme, sizeof extreme);
    }
    for (; t < n; ++t) {
      const double* w = v + t + 1 - p;
      double extreme = w[0];
      for (std::size_t k = 1; k < p; ++k) extreme = Extreme::pick(extreme, w[k]);
      out[t] = extreme;
    }
  });
}

// out[t] by van Herk / Gil-Werman: in blocks of p positions, the extreme of each prefix and of
// each suffix of its block; a window is a block suffix followed by the next block's prefix (or one
// whole block), so its extreme is one pick of the two.
template <class Extreme>
void block_window_extremes(const double* v, double* out, std::size_t n, std::size_t p) {
  // The prefix extremes go straight to the output, the window's newer part.
  double* prefix = out;
  std::vector<double> suffix(n);
  for (std::size_t block = 0; block < n; block += p) {
    std::size_t last = std::min(block + p, n) - 1;
    prefix[block] = v[block];
    suffix[last] = v[last];
    for (std::size_t k = 1; block + k <= last; ++k) {
      prefix[block + k] = Extreme::pick(prefix[block + k - 1], v[block + k]);
      suffix[last - k] = Extreme::pick(v[last - k], suffix[last - k + 1]);
    }
  }
  for (std::size_t t = p - 1; t < n; ++t) out[t] = Extreme::pick(suffix[t + 1 - p], prefix[t]);
}

// Exact trailing maximum (or minimum). Unknown positions enter only the windows that are not
// output.
template <class Extreme>
Observations window_extreme_values(const Observations& values, std::size_t p) {
  std::size_t n = values.size();
  if (p == 0 || n < p) return Observations::unknown(n);
  Observations out = Observations::for_overwrite(n);
  const double* v = values.values().data();
  const std::uint8_t* known = values.known().data();
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  if (p <= kFoldedExtremeWidth) {
    fold_window_extremes<Extreme>(v, out_v, n, p);
  } else {
    block_window_extremes<Extreme>(v, out_v, n, p);
  }
  if (auto start = values.known_from()) {
    // The windows are full from start + p - 1 on.
    out.known_only_from(*start + p - 1);
  } else {
    std::uint32_t run = 0;
    for (std::size_t t = 0; t + 1 < p; ++t) {
      run = known[t] ? run + 1 : 0;
      out_v[t] = 0.0;
      out_k[t] = 0;
    }
    for (std::size_t t = p - 1; t < n; ++t) {
      run = known[t] ? run + 1 : 0;
      bool full = run >= p;
      out_v[t] = full ? out_v[t] : 0.0;
      out_k[t] = full;
    }
  }
  // Each known result is one of the known values.
  if (values.found_all_known_finite()) out.vouch_all_known_finite();
  return out;
}

// trailing_mean_values for values known from `start` on, with nothing counted: the windows are
// complete from position start + p - 1, and each later position adds the entering observation
// before it removes the leaving one.
Observations known_trailing_means(const Observations& values, std::size_t p, std::size_t start) {
  std::size_t n = values.size();
  std::size_t complete = start + p - 1;
  Observations out = Observations::for_overwrite_from(n, complete);
  const double* v = values.values().data();
  double* out_v = out.values().data();
  NeumaierSum sum;
  for (std::size_t t = start; t <= complete; ++t) sum.add(v[t]);
  out_v[complete] = sum.total() / static_cast<double>(p);
  internal::rolling_means(v, out_v, complete + 1, n, p, sum, internal::WindowStep::add_then_remove);
  return out;
}

}  // namespace

std::optional<std::span<const double>> collect_known_window(const Observations& values, std::size_t first,
                                                            std::size_t last) {
  if (first >= last || last > values.size()) return std::nullopt;
  auto known = values.known().subspan(first, last - first);
  if (std::memchr(known.data(), 0, known.size()) != nullptr) return std::nullopt;
  return values.values().subspan(first, last - first);
}

Observations trailing_mean_values(const Observations& values, std::size_t p) {
  std::size_t n = values.size();
  if (auto start = values.known_from(); start && p > 0 && *start + p <= n) return known_trailing_means(values, p, *start);
  Observations out = Observations::unknown(n);
  const double* v = values.values().data();
  const std::uint8_t* known = values.known().data();
  double* out_v = out.values().data();
  std::uint8_t* out_known = out.known().data();
  NeumaierSum sum;
  std::size_t unknown = 0;
  double divisor = static_cast<double>(p);
  for (std::size_t t = 0; t < n; ++t) {
    if (known[t]) {
      sum.add(v[t]);
    } else {
      ++unknown;
    }
    if (t >= p) {
      if (known[t - p]) {
        sum.remove(v[t - p]);
      } else {
        --unknown;
      }
    }
    if (t + 1 >= p && unknown == 0) {
      out_v[t] = sum.total() / divisor;
      out_known[t] = 1;
    }
  }
  return out;
}

Observations weighted_mean_values(const Observations& values, std::size_t p) {
  double denominator = static_cast<double>(static_cast<std::uint64_t>(p) * (p + 1)) / 2.0;
  const double* v = values.values().data();
  auto compensated = [&](auto group, std::size_t first) {
    using Group = decltype(group);
    using V = typename Group::Vector;
    // Positive weights keep the signs of the values.
    std::array<V, Group::vectors> sums = internal::compensated_sums<Group>(
        p, internal::value_terms(internal::covered_values<Group>(v, first, p)),
        [w = v + first](std::size_t k, std::size_t j) {
          return splat<V>(static_cast<double>(k + 1)) * Group::at(w + k, j);
        });
#pragma GCC unroll 8
    for (V& sum : sums) sum /= splat<V>(denominator);
    return typename Group::Results{sums};
  };
  internal::ExactWeightedMeans exact(v, values.size(), p);
  return internal::per_full_window<internal::ExactWeightedMeans::kVectors>(values.size(), p, known_at(values), [&](auto group, std::size_t first) {
    using Group = decltype(group);
    auto single = [&](std::size_t w) { return compensated(internal::Single<typename Group::Vector>{}, w).value[0][0]; };
    if (typename Group::Results r; exact.means(group, first, denominator, r, single)) return r;
    return compensated(group, first);
  });
}

namespace {

// The exponential means over observations known from `start` on: one seed, then the recursion
// without branches. A non-finite mean never becomes finite again, so a finite last mean vouches
// for every one.
Observations known_exponential_means(const Observations& values, std::size_t p, double factor, std::size_t start) {
  std::size_t n = values.size();
  std::size_t seeded = std::min(n, start + (p - 1));
  Observations out = Observations::for_overwrite_from(n, seeded);
  const double* v = values.values().data();
  double* out_v = out.values().data();
  if (seeded == n) return out;
  internal::ExponentialMean mean(p, factor);
  double m = 0.0;
  for (std::size_t t = start; t <= seeded; ++t) mean.next(true, v[t], m);
  out_v[seeded] = m;
  for (std::size_t t = seeded + 1; t < n; ++t) out_v[t] = m = mean.follow(v[t]);
  if (std::isfinite(m)) out.vouch_all_known_finite();
  return out;
}

}  // namespace

Observations exponential_mean_values(const Observations& values, std::size_t p, double factor) {
  if (auto start = values.known_from()) return known_exponential_means(values, p, factor, *start);
  std::size_t n = values.size();
  Observations out = Observations::unknown(n);
  const double* v = values.values().data();
  const std::uint8_t* known = values.known().data();
  double* out_v = out.values().data();
  std::uint8_t* out_known = out.known().data();
  internal::ExponentialMean mean(p, factor);
  for (std::size_t t = 0; t < n; ++t) out_known[t] = mean.next(known[t] != 0, v[t], out_v[t]);
  return out;
}

Observations hull_mean_values(const Observations& values, std::size_t p) {
  Observations half = weighted_mean_values(values, p / 2);
  Observations full = weighted_mean_values(values, p);
  auto q = static_cast<std::size_t>(std::floor(std::sqrt(static_cast<double>(p))));
  return weighted_mean_values(zip_hull_difference(half, full), q);
}

Observations triangular_mean_values(const Observations& values, std::size_t p) {
  return trailing_mean_values(trailing_mean_values(values, p - p / 2), p / 2 + 1);
}

Observations kaufman_mean_values(const Observations& values, std::size_t n, std::size_t fast, std::size_t slow) {
  double r = 2.0 / (static_cast<double>(slow) + 1.0);
  double g = 2.0 / (static_cast<double>(fast) + 1.0) - r;
  Observations out = Observations::unknown(values.size());
  bool previous = false;
  double k = 0.0;
  for (std::size_t t = 0; t < values.size(); ++t) {
    auto window = t >= n ? collect_known_window(values, t - n, t + 1) : std::nullopt;
    if (!window) {
      previous = false;
      continue;
    }
    const auto& w = *window;
    double volatility = 0.0;
    for (std::size_t i = 1; i <= n; ++i) volatility += std::abs(w[i] - w[i - 1]);
    double efficiency = volatility == 0.0 ? 0.0 : std::abs(w[n] - w[0]) / volatility;
    if (!previous) k = w[n - 1];
    double speed = (efficiency * g + r) * (efficiency * g + r);
    k = k + (w[n] - k) * speed;
    out.set(t, k);
    previous = true;
  }
  return out;
}

Observations lag_values(const Observations& values, std::size_t p) {
  Observations out = Observations::unknown(values.size());
  for (std::size_t t = p; t < values.size(); ++t) {
    if (values.is_known(t - p)) out.set(t, values.values()[t - p]);
  }
  return out;
}

Observations scale_values(const Observations& values, double factor) {
  return map_known(values, [factor](double x) { return x * factor; });
}

Observations abs_values(const Observations& values) {
  return map_known(values, [](double x) { return std::abs(x); });
}

Observations log_return_values(const Observations& values) {
  Observations out = Observations::unknown(values.size());
  auto v = values.values();
  for (std::size_t t = 1; t < values.size(); ++t) {
    if (values.is_known(t) && values.is_known(t - 1) && v[t] > 0.0 && v[t - 1] > 0.0) {
      out.set(t, std::log(v[t] / v[t - 1]));
    }
  }
  return out;
}

Observations run_direction_values(const Observations& values, std::size_t p, bool rising) {
  return per_known_window(values, p + 1, [rising](std::span<const double> window) {
    for (std::size_t i = 1; i < window.size(); ++i) {
      if (rising ? !(window[i] > window[i - 1]) : !(window[i] < window[i - 1])) return 0.0;
    }
    return 1.0;
  });
}

Observations range_position_values(const Observations& value, const Observations& low, const Observations& high) {
  Observations out = Observations::unknown(value.size());
  for (std::size_t t = 0; t < value.size(); ++t) {
    if (!value.is_known(t) || !low.is_known(t) || !high.is_known(t)) continue;
    double x = value.values()[t];
    double lo = low.values()[t];
    double hi = high.values()[t];
    out.set(t, hi != lo ? (x - lo) / (hi - lo) : 0.5);
  }
  return out;
}

Observations window_statistic_values(const Observations& values, std::size_t p, WindowStatistic statistic) {
  switch (statistic) {
    case WindowStatistic::max:
      return window_extreme_values<NewerMaximum>(values, p);
    case WindowStatistic::min:
      return window_extreme_values<NewerMinimum>(values, p);
    case WindowStatistic::stdev:
      return window_stdev_values(values, p);
    case WindowStatistic::linreg_end:
      return linreg_values(values, p, true);
    case WindowStatistic::linreg_slope:
      return linreg_values(values, p, false);
  }
  return Observations::unknown(values.size());
}

Observations zip_add(const Observations& a, const Observations& b) {
  std::size_t n = std::min(a.size(), b.size());
  Observations out = Observations::for_overwrite(n);
  internal::map_values(a.values().data(), b.values().data(), out.values().data(), n, std::plus<>());
  internal::keep_where_both_known(a, b, out);
  return out;
}

Observations zip_divide(const Observations& a, const Observations& b) {
  return zip_with(a, b, [](double x, double y, double& out) {
    out = x / y;
    return y != 0.0;
  });
}

Observations zip_percent_change(const Observations& a, const Observations& b) {
  return zip_with(a, b, [](double x, double y, double& out) {
    out = (x / y - 1.0) * 100.0;
    return y != 0.0;
  });
}

Observations zip_balance(const Observations& a, const Observations& b) {
  return zip_with(a, b, [](double x, double y, double& out) {
    double total = x + y;
    if (total != 0.0) {
      out = (x - y) * 100.0 / total;
      return true;
    }
    out = 0.0;
    return x == 0.0 && y == 0.0;
  });
}

Observations zip_hull_difference(const Observations& a, const Observations& b) {
  return zip_with(a, b, [](double x, double y, double& out) {
    out = 2.0 * x - y;
    return true;
  });
}

}  // namespace velmar::composition
