#include "composition/candle_kernels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "composition/candle_trend_kernels.hpp"
#include "composition/series_kernels.hpp"

namespace velmar::composition {

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// One value per known candle.
template <class F>
Observations per_candle(const Candles& candles, F f) {
  std::size_t n = candles.close.size();
  std::vector<std::uint8_t> mask = candle_mask(candles);
  Observations out = Observations::unknown(n);
  auto open = candles.open.values(), high = candles.high.values(), low = candles.low.values();
  auto close = candles.close.values(), volume = candles.volume.values();
  auto ov = out.values();
  auto ok = out.known();
  for (std::size_t i = 0; i < n; ++i) {
    if (!mask[i]) continue;
    ov[i] = f(CandleValues{open[i], high[i], low[i], close[i], volume[i]});
    ok[i] = 1;
  }
  return out;
}

double money_flow_volume(const CandleValues& c) {
  if (c.high == c.low) return 0.0;
  return ((c.close - c.low) - (c.high - c.close)) / (c.high - c.low) * c.volume;
}

constexpr std::size_t kLanes = 4;

template <std::size_t L>
using LaneResults = std::array<std::optional<double>, L>;

// `f(start, results)` over each full known window of p observations: the windows that start at
// start[0..L) at once. Each window keeps its own order of operations; computing several windows
// side by side only lets their chains of additions overlap.
template <class F>
Observations per_window(const Observations& values, std::size_t p, F f) {
  std::size_t n = values.size();
  Observations out = Observations::unknown(n);
  if (p == 0 || n < p) return out;
  std::vector<std::uint8_t> full(n, 0);
  for (std::size_t t = p - 1; t < n; ++t) full[t] = collect_known_window(values, t + 1 - p, t + 1).has_value();
  const double* v = values.values().data();
  auto store = [&](std::size_t t, const std::optional<double>& result) {
    if (result) out.set(t, *result);
  };
  auto single = [&](std::size_t t) {
    if (!full[t]) return;
    LaneResults<1> one;
    f(v + t + 1 - p, one);
    store(t, one[0]);
  };
  std::size_t t = p - 1;
  for (; t + kLanes <= n; t += kLanes) {
    if (std::all_of(full.begin() + t, full.begin() + t + kLanes, [](std::uint8_t f) { return f != 0; })) {
      LaneResults<kLanes> group;
      f(v + t + 1 - p, group);
      for (std::size_t j = 0; j < kLanes; ++j) store(t + j, group[j]);
    } else {
      for (std::size_t j = 0; j < kLanes; ++j) single(t + j);
    }
  }
  for (; t < n; ++t) single(t);
  return out;
}

// A plain fold of each window from `init`, in index order.
template <class Step>
Observations window_fold(const Observations& values, std::size_t p, double init, Step step) {
  return per_window(values, p, [&]<std::size_t L>(const double* w, LaneResults<L>& results) {
    std::array<double, L> acc;
    acc.fill(init);
    for (std::size_t k = 0; k < p; ++k) {
      for (std::size_t j = 0; j < L; ++j) acc[j] = step(acc[j], w[j + k]);
    }
    for (std::size_t j = 0; j < L; ++j) results[j] = acc[j];
  });
}

// A running total over the candles: `step(i)` is added on each known candle; a missing candle gives
// unknown and the next known one starts again from 0.
template <class F>
Observations running_total(const Candles& candles, F step) {
  std::size_t n = candles.close.size();
  std::vector<std::uint8_t> mask = candle_mask(candles);
  Observations out = Observations::unknown(n);
  auto ov = out.values();
  auto ok = out.known();
  double total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!mask[i]) {
      total = 0;
      continue;
    }
    total = total + step(i);
    ov[i] = total;
    ok[i] = 1;
  }
  return out;
}

}  // namespace

Observations median_price_values(const Candles& candles) {
  return per_candle(candles, [](const CandleValues& c) { return (c.high + c.low) * 0.5; });
}

Observations typical_price_values(const Candles& candles) {
  return per_candle(candles, [](const CandleValues& c) { return (c.high + c.low + c.close) / 3; });
}

Observations average_price_values(const Candles& candles) {
  return per_candle(candles, [](const CandleValues& c) { return (c.open + c.high + c.low + c.close) * 0.25; });
}

Observations money_flow_volume_values(const Candles& candles) { return per_candle(candles, money_flow_volume); }

Observations close_volume_values(const Candles& candles) {
  return per_candle(candles, [](const CandleValues& c) { return c.volume * c.close; });
}

Observations window_sum_values(const Observations& values, std::size_t p) {
  return window_fold(values, p, -0.0, [](double sum, double x) { return sum + x; });
}

Observations window_min_values(const Observations& values, std::size_t p) {
  return window_statistic_values(values, p, WindowStatistic::min);
}

Observations window_max_values(const Observations& values, std::size_t p) {
  return window_statistic_values(values, p, WindowStatistic::max);
}

Observations stochastic_fraction_values(const Candles& candles, std::size_t p) {
  Observations hh = window_max_values(candles.high, p);
  Observations ll = window_min_values(candles.low, p);
  std::size_t n = candles.close.size();
  Observations out = Observations::unknown(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!hh.is_known(i) || !ll.is_known(i) || !candles.close.is_known(i)) continue;
    double high = hh.values()[i];
    double low = ll.values()[i];
    out.set(i, high == low ? 0.5 : (candles.close.values()[i] - low) / (high - low));
  }
  return out;
}

Observations cci_values(const Observations& values, std::size_t p) {
  double count = static_cast<double>(p);
  return per_window(values, p, [&]<std::size_t L>(const double* w, LaneResults<L>& results) {
    std::array<NeumaierSum, L> sum{};
    std::array<double, L> low, high, mean, deviation;
    low.fill(kLargest);
    high.fill(-kLargest);
    deviation.fill(-0.0);
    for (std::size_t k = 0; k < p; ++k) {
      for (std::size_t j = 0; j < L; ++j) {
        sum[j].add(w[j + k]);
        low[j] = std::min(low[j], w[j + k]);
        high[j] = std::max(high[j], w[j + k]);
      }
    }
    for (std::size_t j = 0; j < L; ++j) mean[j] = sum[j].total() / count;
    for (std::size_t k = 0; k < p; ++k) {
      for (std::size_t j = 0; j < L; ++j) deviation[j] += std::abs(w[j + k] - mean[j]);
    }
    for (std::size_t j = 0; j < L; ++j) {
      double mad = deviation[j] / count;
      // A flat window has no deviation, whatever the rounding of its mean.
      bool flat = high[j] == low[j] || mad == 0;
      results[j] = flat ? std::nullopt : std::optional((w[j + p - 1] - mean[j]) / (mad * 0.015));
    }
  });
}

Observations mfi_values(const Candles& candles, std::size_t p) {
  Observations tp = typical_price_values(candles);
  std::size_t n = tp.size();
  Observations positive = Observations::unknown(n);
  Observations negative = Observations::unknown(n);
  for (std::size_t t = 1; t < n; ++t) {
    if (!tp.is_known(t - 1) || !tp.is_known(t) || !candles.volume.is_known(t)) continue;
    double before = tp.values()[t - 1];
    double now = tp.values()[t];
    double flow = candles.volume.values()[t] * now;
    positive.set(t, before < now ? flow : 0.0);
    negative.set(t, before > now ? flow : 0.0);
  }
  return zip_known(window_sum_values(positive, p), window_sum_values(negative, p),
                   [](double pos, double neg) { return neg + pos == 0 ? 50.0 : pos * 100 / (neg + pos); });
}

Observations daily_vwap_values(const Observations& typical, const Observations& volume,
                               std::span<const std::int64_t> timestamps) {
  constexpr std::int64_t kDayMs = 86'400'000;
  std::size_t n = typical.size();
  Observations out = Observations::unknown(n);
  // The open time of the UTC day of the sums; cleared by an unknown candle.
  bool in_day = false;
  std::int64_t day_start = 0;
  double price_volume = 0;
  double traded = 0;
  for (std::size_t t = 0; t < n; ++t) {
    if (!typical.is_known(t) || !volume.is_known(t)) {
      in_day = false;
      continue;
    }
    std::int64_t ms = timestamps[t];
    if (!in_day || ms < day_start || ms >= day_start + kDayMs) {
      in_day = true;
      day_start = ms / kDayMs * kDayMs - (ms % kDayMs < 0 ? kDayMs : 0);
      price_volume = 0;
      traded = 0;
    }
    double v = volume.values()[t];
    price_volume = typical.values()[t] * v + price_volume;
    traded = v + traded;
    if (traded != 0) out.set(t, price_volume / traded);
  }
  return out;
}

Observations obv_values(const Candles& candles) {
  auto close = candles.close.values();
  auto close_known = candles.close.known();
  auto volume = candles.volume.values();
  return running_total(candles, [&](std::size_t i) {
    if (i == 0 || !close_known[i - 1]) return 0.0;
    // Without branches on the direction, which a market does not predict.
    double rises = close[i - 1] < close[i];
    double falls = close[i - 1] > close[i];
    return rises * volume[i] - falls * volume[i];
  });
}

Observations ad_line_values(const Candles& candles) {
  Observations flow = money_flow_volume_values(candles);
  auto values = flow.values();
  return running_total(candles, [&](std::size_t i) { return values[i]; });
}

Observations keltner_band_values(const Observations& ema, const Observations& atr, double sign, double multiplier) {
  return zip_known(ema, atr, [&](double e, double a) { return ((sign * multiplier) * a) + e; });
}

Observations channel_midpoint_values(const Candles& candles, std::size_t p) {
  return zip_known(window_max_values(candles.high, p), window_min_values(candles.low, p),
                   [](double hh, double ll) { return (hh + ll) * 0.5; });
}

Observations shift_forward_values(const Observations& values, std::size_t k) {
  std::size_t n = values.size();
  Observations out = Observations::unknown(n);
  for (std::size_t t = k; t < n; ++t) {
    if (values.is_known(t - k)) out.set(t, values.values()[t - k]);
  }
  return out;
}

}  // namespace velmar::composition
