#include "composition/candle_trend_kernels.hpp"

#include <algorithm>
#include <cmath>

#include "composition/series_kernels.hpp"

namespace velmar::composition {

namespace {

// f(a, b) where both are known.
template <class F>
Observations zip_both(const Observations& a, const Observations& b, F f) {
  std::size_t n = a.size();
  Observations out = Observations::unknown(n);
  auto av = a.values(), bv = b.values();
  auto ak = a.known(), bk = b.known();
  auto ov = out.values();
  auto ok = out.known();
  for (std::size_t i = 0; i < n; ++i) {
    ok[i] = ak[i] & bk[i];
    ov[i] = ok[i] ? f(av[i], bv[i]) : 0.0;
  }
  return out;
}

// part × 100 / whole, 0 when the whole is 0.
constexpr auto percent_of = [](double part, double whole) { return whole == 0 ? 0.0 : part * 100 / whole; };

constexpr auto dx = [](double plus_di, double minus_di) {
  double sum = plus_di + minus_di;
  return sum == 0 ? 0.0 : std::abs(plus_di - minus_di) * 100 / sum;
};

// The running state of one Supertrend run.
struct SupertrendState {
  bool previous_known = false;
  double upper = 0;
  double lower = 0;
  double line = 0;
};

// The state of one Parabolic SAR run.
struct SarState {
  std::size_t count = 0;
  bool up = false;
  double sar = 0;
  double ep = 0;
  double af = 0;
};

class ParabolicSar {
 public:
  ParabolicSar(const Candles& c, double start, double increment, double maximum)
      : high_(c.high.values()),
        low_(c.low.values()),
        close_(c.close.values()),
        s_(start),
        inc_(increment),
        mx_(maximum) {}

  // The stop at candle i of a run whose previous candle is i - 1.
  void begin_trend(std::size_t i) {
    double h = high_[i], l = low_[i], ph = high_[i - 1], pl = low_[i - 1];
    bool rising = close_[i] > close_[i - 1];
    double e = rising ? h : l;
    double b = rising ? pl : ph;
    double sar = (e - b) * s_ + b;
    if (rising) {
      state_.up = !(sar > l);
      state_.sar = state_.up ? std::min(sar, pl) : std::max(h, ph);
      state_.ep = state_.up ? h : l;
    } else {
      state_.up = h > sar;
      state_.sar = state_.up ? std::min(l, pl) : std::max(sar, ph);
      state_.ep = state_.up ? h : l;
    }
    state_.af = s_;
  }

  void follow_trend(std::size_t i) {
    double h = high_[i], l = low_[i], ph = high_[i - 1], pl = low_[i - 1];
    double sar = (state_.ep - state_.sar) * state_.af + state_.sar;
    if (state_.up && sar > l) {
      sar = std::max(h, state_.ep);
      state_.af = s_;
      sar = std::max(std::max(sar, ph), high_[i - 2]);
      state_.up = false;
      state_.ep = l;
    } else if (state_.up) {
      if (state_.ep < h) state_.af = std::min(inc_ + state_.af, mx_);
      state_.ep = std::max(h, state_.ep);
      sar = std::min(std::min(sar, pl), low_[i - 2]);
    } else if (h > sar) {
      sar = std::min(l, state_.ep);
      state_.af = s_;
      sar = std::min(std::min(sar, pl), low_[i - 2]);
      state_.up = true;
      state_.ep = h;
    } else {
      if (l < state_.ep) state_.af = std::min(inc_ + state_.af, mx_);
      state_.ep = std::min(l, state_.ep);
      sar = std::max(std::max(sar, ph), high_[i - 2]);
    }
    state_.sar = sar;
  }

  SarState& state() { return state_; }

 private:
  std::span<const double> high_, low_, close_;
  double s_, inc_, mx_;
  SarState state_;
};

}  // namespace

std::vector<std::uint8_t> candle_mask(const Candles& c) {
  std::size_t n = c.close.size();
  std::vector<std::uint8_t> mask(n);
  auto o = c.open.known(), h = c.high.known(), l = c.low.known(), cl = c.close.known(), v = c.volume.known();
  for (std::size_t i = 0; i < n; ++i) mask[i] = o[i] & h[i] & l[i] & cl[i] & v[i];
  return mask;
}

std::optional<CandleValues> candle_at(const Candles& c, std::size_t i) {
  bool known =
      c.open.is_known(i) && c.high.is_known(i) && c.low.is_known(i) && c.close.is_known(i) && c.volume.is_known(i);
  if (!known) return std::nullopt;
  return CandleValues{c.open.values()[i], c.high.values()[i], c.low.values()[i], c.close.values()[i],
                      c.volume.values()[i]};
}

Observations true_range_values(const Candles& c, bool own_range_first) {
  std::size_t n = c.close.size();
  std::vector<std::uint8_t> mask = candle_mask(c);
  Observations out = Observations::unknown(n);
  auto high = c.high.values(), low = c.low.values(), close = c.close.values();
  auto close_known = c.close.known();
  auto ov = out.values();
  auto ok = out.known();
  for (std::size_t i = 0; i < n; ++i) {
    if (!mask[i]) continue;
    double range = high[i] - low[i];
    if (i > 0 && close_known[i - 1]) {
      double pc = close[i - 1];
      ov[i] = std::max(std::max(range, std::abs(high[i] - pc)), std::abs(low[i] - pc));
      ok[i] = 1;
    } else if (own_range_first) {
      ov[i] = range;
      ok[i] = 1;
    }
  }
  return out;
}

Observations atr_values(const Candles& c, std::size_t p) {
  return exponential_mean_values(true_range_values(c, true), p, 1.0 / static_cast<double>(p));
}

DirectionalValues directional_values(const Candles& c, std::size_t p, std::size_t q) {
  std::size_t n = c.close.size();
  std::vector<std::uint8_t> mask = candle_mask(c);
  Observations plus_dm = Observations::unknown(n);
  Observations minus_dm = Observations::unknown(n);
  auto high = c.high.values(), low = c.low.values();
  for (std::size_t i = 1; i < n; ++i) {
    if (!mask[i] || !mask[i - 1]) continue;
    double up = high[i] - high[i - 1];
    double down = low[i - 1] - low[i];
    // Bitwise tests: which side moved more is not a predictable branch.
    plus_dm.set(i, (up > 0) & (up > down) ? up : 0.0);
    minus_dm.set(i, down > up ? std::max(down, 0.0) : 0.0);
  }
  double factor = 1.0 / static_cast<double>(p);
  Observations atr = exponential_mean_values(true_range_values(c, false), p, factor);
  Observations plus_di = zip_both(exponential_mean_values(plus_dm, p, factor), atr, percent_of);
  Observations minus_di = zip_both(exponential_mean_values(minus_dm, p, factor), atr, percent_of);
  Observations adx = exponential_mean_values(zip_both(plus_di, minus_di, dx), q, 1.0 / static_cast<double>(q));
  return {std::move(plus_di), std::move(minus_di), std::move(adx)};
}

SupertrendValues supertrend_values(const Candles& c, std::size_t p, double factor) {
  std::size_t n = c.close.size();
  std::vector<std::uint8_t> mask = candle_mask(c);
  Observations atr = atr_values(c, p);
  SupertrendValues out{Observations::unknown(n), Observations::unknown(n)};
  auto high = c.high.values(), low = c.low.values(), close = c.close.values();
  auto close_known = c.close.known();
  auto atr_v = atr.values();
  auto atr_k = atr.known();
  SupertrendState state;
  for (std::size_t i = 0; i < n; ++i) {
    if (!mask[i] || !atr_k[i]) {
      state.previous_known = false;
      continue;
    }
    double mid = (high[i] + low[i]) * 0.5;
    double t = atr_v[i] * factor;
    double lb = mid - t;
    double ub = t + mid;
    // Bitwise rather than short-circuit tests: the trend's turns are not predictable branches.
    bool has_pc = i > 0 && close_known[i - 1];
    double pc = has_pc ? close[i - 1] : 0.0;
    bool keep_lower = state.previous_known & (lb <= state.lower) & !(has_pc & (pc < state.lower));
    double lower = keep_lower ? state.lower : lb;
    bool keep_upper = state.previous_known & !(ub < state.upper) & !(has_pc & (pc > state.upper));
    double upper = keep_upper ? state.upper : ub;
    bool on_upper = state.line == state.upper;
    bool down = on_upper ? !(close[i] > upper) : close[i] < lower;
    double direction = (!state.previous_known | down) ? 1.0 : -1.0;
    double line = direction < 0 ? lower : upper;
    out.line.set(i, line);
    out.direction.set(i, direction);
    state = {true, upper, lower, line};
  }
  return out;
}

Observations parabolic_sar_values(const Candles& c, double start, double increment, double maximum) {
  std::size_t n = c.close.size();
  std::vector<std::uint8_t> mask = candle_mask(c);
  Observations out = Observations::unknown(n);
  ParabolicSar sar(c, start, increment, maximum);
  SarState& state = sar.state();
  for (std::size_t i = 0; i < n; ++i) {
    if (!mask[i]) {
      state.count = 0;
      continue;
    }
    if (state.count == 0) {
      state.count = 1;
      continue;
    }
    if (state.count == 1) {
      sar.begin_trend(i);
    } else {
      sar.follow_trend(i);
    }
    out.set(i, state.sar);
    ++state.count;
  }
  return out;
}

}  // namespace velmar::composition
