#include "composition/series_kernels.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmar::composition {

namespace {

// Applies `op` to every known value.
template <class Op>
Observations map_known(const Observations& values, Op op) {
  Observations out = values;
  auto v = out.values();
  auto known = out.known();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (known[i]) v[i] = op(v[i]);
  }
  return out;
}

// `statistic(window)` for every full window of `width` known observations
// ending at t.
template <class Statistic>
Observations per_known_window(const Observations& values, std::size_t width, Statistic statistic) {
  Observations out = Observations::unknown(values.size());
  for (std::size_t t = width - 1; t < values.size(); ++t) {
    if (auto window = collect_known_window(values, t + 1 - width, t + 1)) out.set(t, statistic(*window));
  }
  return out;
}

double compensated_mean(std::span<const double> window) {
  NeumaierSum sum;
  for (double y : window) sum.add(y);
  return sum.total() / static_cast<double>(window.size());
}

double window_stdev(std::span<const double> window) {
  auto [low, high] = std::ranges::minmax_element(window);
  // A flat window deviates by exactly 0, even when its computed mean is an ulp
  // off.
  if (*low == *high) return 0.0;
  double mean = compensated_mean(window);
  NeumaierSum squares;
  for (double y : window) squares.add((y - mean) * (y - mean));
  return std::sqrt(std::max(squares.total(), 0.0) / static_cast<double>(window.size()));
}

double linreg_slope(std::span<const double> window, double x_mean, double y_mean) {
  double sxy = 0.0;
  double sxx = 0.0;
  for (std::size_t i = 0; i < window.size(); ++i) {
    double dx = static_cast<double>(i) - x_mean;
    sxy += dx * (window[i] - y_mean);
    sxx += dx * dx;
  }
  return sxx == 0.0 ? 0.0 : sxy / sxx;
}

double linreg(std::span<const double> window, bool end) {
  double n = static_cast<double>(window.size());
  double x_mean = (n - 1.0) / 2.0;
  double y_mean = compensated_mean(window);
  double slope = linreg_slope(window, x_mean, y_mean);
  return end ? y_mean + (n - 1.0 - x_mean) * slope : slope;
}

// Exact trailing maximum (or minimum) by a monotonic deque of indices over the
// current run of known observations.
Observations window_extreme_values(const Observations& values, std::size_t p, bool maximum) {
  std::size_t n = values.size();
  Observations out = Observations::unknown(n);
  auto v = values.values();
  std::vector<std::size_t> ring(std::min(p, n) + 1);
  std::size_t head = 0;
  std::size_t size = 0;
  std::size_t run = 0;
  auto at = [&](std::size_t k) -> std::size_t& { return ring[(head + k) % ring.size()]; };
  for (std::size_t t = 0; t < n; ++t) {
    if (!values.is_known(t)) {
      run = size = 0;
      continue;
    }
    ++run;
    while (size > 0 && (maximum ? v[at(size - 1)] <= v[t] : v[at(size - 1)] >= v[t])) --size;
    at(size++) = t;
    if (at(0) + p <= t) {
      head = (head + 1) % ring.size();
      --size;
    }
    if (run >= p) out.set(t, v[at(0)]);
  }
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
  return per_known_window(values, p, [denominator](std::span<const double> window) {
    NeumaierSum sum;
    for (std::size_t k = 0; k < window.size(); ++k) sum.add(static_cast<double>(k + 1) * window[k]);
    return sum.total() / denominator;
  });
}

Observations exponential_mean_values(const Observations& values, std::size_t p, double factor) {
  std::size_t n = values.size();
  Observations out = Observations::unknown(n);
  auto v = values.values();
  auto known = values.known();
  auto out_v = out.values();
  auto out_known = out.known();
  double divisor = static_cast<double>(p);
  NeumaierSum seed;
  std::size_t seeded_count = 0;
  bool seeded = false;
  double m = 0.0;
  for (std::size_t t = 0; t < n; ++t) {
    if (!known[t]) {
      seed = {};
      seeded_count = 0;
      seeded = false;
      continue;
    }
    if (seeded) {
      m = m + (v[t] - m) * factor;
    } else {
      seed.add(v[t]);
      if (++seeded_count < p) continue;
      m = seed.total() / divisor;
      seeded = true;
    }
    out_v[t] = m;
    out_known[t] = 1;
  }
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
      return window_extreme_values(values, p, true);
    case WindowStatistic::min:
      return window_extreme_values(values, p, false);
    case WindowStatistic::stdev:
      return per_known_window(values, p, window_stdev);
    case WindowStatistic::linreg_end:
      return per_known_window(values, p, [](std::span<const double> w) { return linreg(w, true); });
    case WindowStatistic::linreg_slope:
      return per_known_window(values, p, [](std::span<const double> w) { return linreg(w, false); });
  }
  return Observations::unknown(values.size());
}

Observations zip_add(const Observations& a, const Observations& b) {
  return zip_with(a, b, [](double x, double y, double& out) {
    out = x + y;
    return true;
  });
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
