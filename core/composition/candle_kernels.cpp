#include "composition/candle_kernels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "composition/candle_trend_kernels.hpp"
#include "composition/internal/candle_columns.hpp"
#include "composition/internal/exact_window_kernels.hpp"
#include "composition/internal/finite_watch.hpp"
#include "composition/internal/lanes.hpp"
#include "composition/internal/window_groups.hpp"
#include "composition/series_kernels.hpp"

namespace velmar::composition {

namespace {

using internal::CandleColumns;
using internal::splat;

// One value per known candle.
template <class F>
Observations per_candle(const Candles& candles, F f) {
  CandleColumns c(candles);
  Observations out = Observations::unknown(c.size);
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  for (std::size_t i = 0; i < c.size; ++i) {
    bool known = c.known(i);
    // Unknown positions hold 0.0, so f runs on them without harm and the loop has no branch.
    double value = f(CandleValues{c.open[i], c.high[i], c.low[i], c.close[i], c.volume[i]});
    out_v[i] = known ? value : 0.0;
    out_k[i] = known;
  }
  return out;
}

double money_flow_volume(const CandleValues& c) {
  if (c.high == c.low) return 0.0;
  return ((c.close - c.low) - (c.high - c.close)) / (c.high - c.low) * c.volume;
}

auto both_known(const Observations& a, const Observations& b) {
  return [ak = a.known().data(), bk = b.known().data()](std::size_t i) { return (ak[i] & bk[i]) != 0; };
}

// Windows computed side by side: four vectors of them.
constexpr std::size_t kVectors = 4;

// The plain sums, from -0.0 in index order, of the windows of the group that start at `first`
// in each of N lists.
template <class Group, std::size_t N>
auto plain_sums(std::array<const double*, N> lists, std::size_t first, std::size_t p) {
  using V = typename Group::Vector;
  std::array<std::array<V, Group::vectors>, N> sums;
#pragma GCC unroll 2
  for (std::size_t list = 0; list < N; ++list) {
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Group::vectors; ++j) sums[list][j] = splat<V>(-0.0);
  }
  for (std::size_t k = 0; k < p; ++k) {
#pragma GCC unroll 2
    for (std::size_t list = 0; list < N; ++list) {
#pragma GCC unroll 8
      for (std::size_t j = 0; j < Group::vectors; ++j) sums[list][j] += Group::at(lists[list] + first + k, j);
    }
  }
  return sums;
}

// finish(sums of a, sums of b, unknown) over the windows of p observations known in both lists, for
// a vector of windows; `finish` sets the lanes of `unknown` whose result is unknown.
template <class Finish>
Observations window_sum_pair(const Observations& a, const Observations& b, std::size_t p, Finish finish) {
  std::array<const double*, 2> lists{a.values().data(), b.values().data()};
  std::size_t n = std::min(a.size(), b.size());
  return internal::per_full_window<kVectors>(n, p, both_known(a, b), [&](auto group, std::size_t first) {
    using Group = decltype(group);
    using V = typename Group::Vector;
    auto sums = plain_sums<Group, 2>(lists, first, p);
    std::array<V, Group::vectors> values;
    std::uint32_t unknown = 0;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Group::vectors; ++j) {
      internal::MaskOf<V> unknown_lanes{};
      values[j] = finish(sums[0][j], sums[1][j], unknown_lanes);
      unknown |= internal::lane_bits(unknown_lanes) << (j * internal::lane_count<V>);
    }
    return typename Group::Results{values, unknown & internal::kAllWindows<Group>};
  });
}

// A running total over the candles: `step(i)` is added on each known candle; a missing candle gives
// unknown and the next known one starts again from 0.
template <class F>
Observations running_total(const Candles& candles, F step) {
  CandleColumns c(candles);
  Observations out = Observations::unknown(c.size);
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  double total = 0;
  // A total that is not finite stays so (inf + x is inf or NaN, NaN + x is NaN): the last total
  // before each restart tells for the whole run.
  internal::FiniteWatch watch;
  for (std::size_t i = 0; i < c.size; ++i) {
    if (!c.known(i)) {
      watch.see(total);
      total = 0;
      continue;
    }
    total = total + step(c, i);
    out_v[i] = total;
    out_k[i] = 1;
  }
  watch.see(total);
  watch.vouch_if_finite(out);
  return out;
}

// (high + low + close) / 3, of one candle or of a vector of them.
template <class T>
T typical_price(const T& high, const T& low, const T& close) {
  return (high + low + close) / 3;
}

// The typical prices of candles t .. t + lanes - 1.
template <class V>
V typical_prices(const CandleColumns& c, std::size_t t) {
  return typical_price(internal::load<V>(c.high + t), internal::load<V>(c.low + t), internal::load<V>(c.close + t));
}

// 1 where candles t .. t + lanes - 1 are known, 0 elsewhere, as CandleColumns::known gives them.
template <class V>
internal::LaneBytes<V> candles_known(const CandleColumns& c, std::size_t t) {
  using internal::load_bytes;
  return internal::as_flags<V>(load_bytes<V>(c.open_known + t) & load_bytes<V>(c.high_known + t) &
                               load_bytes<V>(c.low_known + t) & load_bytes<V>(c.close_known + t) &
                               load_bytes<V>(c.volume_known + t));
}

// The money flow volume × typical price of each candle t >= 1 whose typical price rose (into `up`)
// or fell (into `down`) from candle t - 1, 0 elsewhere; `known` where both candles are known.
// Lanes of vectors hold consecutive candles, so that no branch follows the prices.
template <class V>
void money_flows_of(const CandleColumns& c, double* up, double* down, std::uint8_t* known) {
  constexpr std::size_t lanes = internal::lane_count<V>;
  std::size_t n = c.size;
  V zero{};
  std::size_t t = 1;
  for (; t + lanes <= n; t += lanes) {
    internal::LaneBytes<V> both_known = candles_known<V>(c, t - 1) & candles_known<V>(c, t);
    std::memcpy(known + t, &both_known, sizeof both_known);
    internal::MaskOf<V> both = internal::lanes_where<V>(both_known);
    V before = typical_prices<V>(c, t - 1);
    V now = typical_prices<V>(c, t);
    V flow = internal::load<V>(c.volume + t) * now;
    V rising = before < now ? flow : zero;
    V falling = before > now ? flow : zero;
    V up_flow = both ? rising : zero;
    V down_flow = both ? falling : zero;
    std::memcpy(up + t, &up_flow, sizeof up_flow);
    std::memcpy(down + t, &down_flow, sizeof down_flow);
  }
  for (; t < n; ++t) {
    known[t] = c.known(t - 1) & c.known(t);
    double before = typical_price(c.high[t - 1], c.low[t - 1], c.close[t - 1]);
    double now = typical_price(c.high[t], c.low[t], c.close[t]);
    double flow = c.volume[t] * now;
    up[t] = known[t] && before < now ? flow : 0.0;
    down[t] = known[t] && before > now ? flow : 0.0;
  }
}

// The typical price of each known candle, 0 elsewhere, as per_candle gives it; `known` where the
// candle is.
template <class V>
void typical_prices_of(const CandleColumns& c, double* out, std::uint8_t* known) {
  constexpr std::size_t lanes = internal::lane_count<V>;
  V zero{};
  std::size_t t = 0;
  for (; t + lanes <= c.size; t += lanes) {
    internal::LaneBytes<V> candle_known = candles_known<V>(c, t);
    std::memcpy(known + t, &candle_known, sizeof candle_known);
    V price = internal::lanes_where<V>(candle_known) ? typical_prices<V>(c, t) : zero;
    std::memcpy(out + t, &price, sizeof price);
  }
  for (; t < c.size; ++t) {
    known[t] = c.known(t);
    out[t] = known[t] ? typical_price(c.high[t], c.low[t], c.close[t]) : 0.0;
  }
}

// money_flows_of with the widest vectors the CPU has.
void money_flows(const CandleColumns& c, double* up, double* down, std::uint8_t* known) {
  internal::with_widest_lanes([&](auto lanes) { money_flows_of<typename decltype(lanes)::type>(c, up, down, known); });
}

}  // namespace

Observations median_price_values(const Candles& candles) {
  return per_candle(candles, [](const CandleValues& c) { return (c.high + c.low) * 0.5; });
}

Observations typical_price_values(const Candles& candles) {
  CandleColumns c(candles);
  Observations out = Observations::for_overwrite(c.size);
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  internal::with_widest_lanes([&](auto lanes) { typical_prices_of<typename decltype(lanes)::type>(c, out_v, out_k); });
  return out;
}

Observations average_price_values(const Candles& candles) {
  return per_candle(candles, [](const CandleValues& c) { return (c.open + c.high + c.low + c.close) * 0.25; });
}

Observations money_flow_volume_values(const Candles& candles) { return per_candle(candles, money_flow_volume); }

Observations close_volume_values(const Candles& candles) {
  return per_candle(candles, [](const CandleValues& c) { return c.volume * c.close; });
}

Observations window_sum_values(const Observations& values, std::size_t p) {
  const double* v = values.values().data();
  return internal::per_full_window<kVectors>(
      values.size(), p, both_known(values, values), [&](auto group, std::size_t first) {
        using Group = decltype(group);
        typename Group::Results r;
        r.value = plain_sums<Group, 1>({v}, first, p)[0];
        return r;
      });
}

Observations window_sum_ratio_values(const Observations& numerator, const Observations& denominator, std::size_t p) {
  return window_sum_pair(numerator, denominator, p, [](const auto& sum_n, const auto& sum_d, auto& unknown) {
    unknown = sum_d == 0.0;
    return sum_n / sum_d;
  });
}

Observations window_min_values(const Observations& values, std::size_t p) {
  return window_statistic_values(values, p, WindowStatistic::min);
}

Observations window_max_values(const Observations& values, std::size_t p) {
  return window_statistic_values(values, p, WindowStatistic::max);
}

namespace {

// f(the stochastic fraction) where it is known.
template <class F>
Observations map_stochastic_fraction(const Candles& candles, std::size_t p, F f) {
  Observations hh = window_max_values(candles.high, p);
  Observations ll = window_min_values(candles.low, p);
  std::size_t n = candles.close.size();
  Observations out = Observations::for_overwrite(n);
  const double* highest = hh.values().data();
  const double* lowest = ll.values().data();
  const double* close = candles.close.values().data();
  const std::uint8_t* highest_known = hh.known().data();
  const std::uint8_t* lowest_known = ll.known().data();
  const std::uint8_t* close_known = candles.close.known().data();
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  for (std::size_t i = 0; i < n; ++i) {
    bool known = (highest_known[i] & lowest_known[i] & close_known[i]) != 0;
    double fraction = (close[i] - lowest[i]) / (highest[i] - lowest[i]);
    double value = f(highest[i] == lowest[i] ? 0.5 : fraction);
    out_v[i] = known ? value : 0.0;
    out_k[i] = known;
  }
  return out;
}

}  // namespace

Observations stochastic_fraction_values(const Candles& candles, std::size_t p) {
  return map_stochastic_fraction(candles, p, [](double f) { return f; });
}

Observations stochastic_percent_values(const Candles& candles, std::size_t p) {
  return map_stochastic_fraction(candles, p, [](double f) { return f * 100; });
}

Observations cci_values(const Observations& values, std::size_t p) {
  const double* v = values.values().data();
  internal::ExactMeans exact(v, values.size(), p);
  return internal::per_full_window<kVectors>(
      values.size(), p, both_known(values, values), [&](auto group, std::size_t first) {
        using Group = decltype(group);
        using V = typename Group::Vector;
        const double* w = v + first;
        std::array<V, Group::vectors> means = exact.means(group, first, [&] {
          return internal::window_means<Group>(v, first, p, internal::covered_values<Group>(v, first, p));
        });
        std::array<V, Group::vectors> deviations;
        deviations.fill(splat<V>(-0.0));
        for (std::size_t k = 0; k < p; ++k) {
#pragma GCC unroll 8
          for (std::size_t j = 0; j < Group::vectors; ++j) deviations[j] += internal::abs(Group::at(w + k, j) - means[j]);
        }
        V count = splat<V>(static_cast<double>(p));
        V zero{};
        std::array<V, Group::vectors> values;
        std::uint32_t no_deviation = 0;
#pragma GCC unroll 8
        for (std::size_t j = 0; j < Group::vectors; ++j) {
          V mad = deviations[j] / count;
          values[j] = (Group::at(w + p - 1, j) - means[j]) / (mad * splat<V>(0.015));
          no_deviation |= internal::lane_bits(mad == zero) << (j * internal::lane_count<V>);
        }
        // A flat window has no deviation, whatever the rounding of its mean.
        std::uint32_t unknown =
            (no_deviation | internal::flat_windows<Group>(v, first, p)) & internal::kAllWindows<Group>;
        return typename Group::Results{values, unknown};
      });
}

Observations mfi_values(const Candles& candles, std::size_t p) {
  CandleColumns c(candles);
  std::size_t n = c.size;
  Observations positive = Observations::unknown(n);
  Observations negative = Observations::unknown(n);
  money_flows(c, positive.values().data(), negative.values().data(), positive.known().data());
  if (n > 0) std::memcpy(negative.known().data(), positive.known().data(), n);
  return window_sum_pair(positive, negative, p, []<class V>(const V& pos_sum, const V& neg_sum, auto&) {
    V total = neg_sum + pos_sum;
    // Without negative flow the index is 100 exactly: P * 100 / P may round above it.
    V index = neg_sum == 0 ? splat<V>(100.0) : pos_sum * 100 / total;
    return total == 0 ? splat<V>(50.0) : index;
  });
}

Observations daily_vwap_values(const Observations& typical, const Observations& volume,
                               std::span<const std::int64_t> timestamps) {
  constexpr std::int64_t kDayMs = 86'400'000;
  std::size_t n = typical.size();
  Observations out = Observations::unknown(n);
  const double* price = typical.values().data();
  const double* traded_volume = volume.values().data();
  const std::uint8_t* price_known = typical.known().data();
  const std::uint8_t* volume_known = volume.known().data();
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  // The open time of the UTC day of the sums; cleared by an unknown candle.
  bool in_day = false;
  std::int64_t day_start = 0;
  double price_volume = 0;
  double traded = 0;
  for (std::size_t t = 0; t < n; ++t) {
    if (!(price_known[t] & volume_known[t])) {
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
    double v = traded_volume[t];
    price_volume = price[t] * v + price_volume;
    traded = v + traded;
    double vwap = price_volume / traded;
    out_v[t] = traded != 0 ? vwap : 0.0;
    out_k[t] = traded != 0;
  }
  return out;
}

Observations obv_values(const Candles& candles) {
  return running_total(candles, [](const CandleColumns& c, std::size_t i) {
    // Index 0 compares with itself, a step of 0.
    std::size_t before = i > 0 ? i - 1 : 0;
    // Without branches on the direction, which a market does not predict.
    double rises = c.close[before] < c.close[i];
    double falls = c.close[before] > c.close[i];
    double step = rises * c.volume[i] - falls * c.volume[i];
    return c.close_known[before] ? step : 0.0;
  });
}

Observations ad_line_values(const Candles& candles) {
  return running_total(candles, [](const CandleColumns& c, std::size_t i) {
    return money_flow_volume(CandleValues{c.open[i], c.high[i], c.low[i], c.close[i], c.volume[i]});
  });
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
  if (k >= n) return out;
  // Unknown observations hold 0.0, so both lists move as they are.
  std::copy_n(values.values().begin(), n - k, out.values().begin() + static_cast<std::ptrdiff_t>(k));
  std::copy_n(values.known().begin(), n - k, out.known().begin() + static_cast<std::ptrdiff_t>(k));
  return out;
}

}  // namespace velmar::composition
