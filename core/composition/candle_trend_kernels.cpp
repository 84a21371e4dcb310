#include "composition/candle_trend_kernels.hpp"

#include <algorithm>
#include <cmath>

#include "composition/series_kernels.hpp"

namespace velmar::composition {

namespace {

bool is_candle(const Candles& c, std::size_t i) {
  return c.open.is_known(i) && c.high.is_known(i) && c.low.is_known(i) && c.close.is_known(i) && c.volume.is_known(i);
}

// The previous close of candle i, when there is a known one.
std::optional<double> previous_close(const Candles& c, std::size_t i) {
  if (i == 0) return std::nullopt;
  return c.close.at(i - 1);
}

// The directional movement of candle i against i - 1, both known.
struct Movement {
  double plus;
  double minus;
};

Movement movement(const Candles& c, std::size_t i) {
  double up = c.high.values()[i] - c.high.values()[i - 1];
  double down = c.low.values()[i - 1] - c.low.values()[i];
  return {up > 0 && up > down ? up : 0.0, down > up ? std::max(down, 0.0) : 0.0};
}

// part × 100 / whole where both are known, 0 when the whole is 0.
Observations percent_of(const Observations& part, const Observations& whole) {
  Observations out = Observations::unknown(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (!part.is_known(i) || !whole.is_known(i)) continue;
    double w = whole.values()[i];
    out.set(i, w == 0 ? 0.0 : part.values()[i] * 100 / w);
  }
  return out;
}

Observations dx_values(const Observations& plus_di, const Observations& minus_di) {
  Observations out = Observations::unknown(plus_di.size());
  for (std::size_t i = 0; i < plus_di.size(); ++i) {
    if (!plus_di.is_known(i) || !minus_di.is_known(i)) continue;
    double p = plus_di.values()[i];
    double m = minus_di.values()[i];
    double sum = p + m;
    out.set(i, sum == 0 ? 0.0 : std::abs(p - m) * 100 / sum);
  }
  return out;
}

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

std::optional<CandleValues> candle_at(const Candles& c, std::size_t i) {
  if (!is_candle(c, i)) return std::nullopt;
  return CandleValues{c.open.values()[i], c.high.values()[i], c.low.values()[i], c.close.values()[i],
                      c.volume.values()[i]};
}

Observations true_range_values(const Candles& c, bool own_range_first) {
  std::size_t n = c.close.size();
  Observations out = Observations::unknown(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_candle(c, i)) continue;
    double high = c.high.values()[i];
    double low = c.low.values()[i];
    double range = high - low;
    if (auto pc = previous_close(c, i)) {
      out.set(i, std::max(std::max(range, std::abs(high - *pc)), std::abs(low - *pc)));
    } else if (own_range_first) {
      out.set(i, range);
    }
  }
  return out;
}

Observations atr_values(const Candles& c, std::size_t p) {
  return exponential_mean_values(true_range_values(c, true), p, 1.0 / static_cast<double>(p));
}

DirectionalValues directional_values(const Candles& c, std::size_t p, std::size_t q) {
  std::size_t n = c.close.size();
  Observations plus_dm = Observations::unknown(n);
  Observations minus_dm = Observations::unknown(n);
  for (std::size_t i = 1; i < n; ++i) {
    if (!is_candle(c, i) || !is_candle(c, i - 1)) continue;
    Movement m = movement(c, i);
    plus_dm.set(i, m.plus);
    minus_dm.set(i, m.minus);
  }
  double factor = 1.0 / static_cast<double>(p);
  Observations atr = exponential_mean_values(true_range_values(c, false), p, factor);
  Observations plus_di = percent_of(exponential_mean_values(plus_dm, p, factor), atr);
  Observations minus_di = percent_of(exponential_mean_values(minus_dm, p, factor), atr);
  Observations adx = exponential_mean_values(dx_values(plus_di, minus_di), q, 1.0 / static_cast<double>(q));
  return {std::move(plus_di), std::move(minus_di), std::move(adx)};
}

SupertrendValues supertrend_values(const Candles& c, std::size_t p, double factor) {
  std::size_t n = c.close.size();
  Observations atr = atr_values(c, p);
  SupertrendValues out{Observations::unknown(n), Observations::unknown(n)};
  SupertrendState state;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_candle(c, i) || !atr.is_known(i)) {
      state.previous_known = false;
      continue;
    }
    double close = c.close.values()[i];
    double mid = (c.high.values()[i] + c.low.values()[i]) * 0.5;
    double t = atr.values()[i] * factor;
    double lb = mid - t;
    double ub = t + mid;
    std::optional<double> pc = previous_close(c, i);
    bool keep_lower = state.previous_known && lb <= state.lower && !(pc && *pc < state.lower);
    double lower = keep_lower ? state.lower : lb;
    bool keep_upper = state.previous_known && !(ub < state.upper) && !(pc && *pc > state.upper);
    double upper = keep_upper ? state.upper : ub;
    double direction = 1;
    if (state.previous_known) {
      direction = state.line == state.upper ? (close > upper ? -1 : 1) : (close < lower ? 1 : -1);
    }
    double line = direction < 0 ? lower : upper;
    out.line.set(i, line);
    out.direction.set(i, direction);
    state = {true, upper, lower, line};
  }
  return out;
}

Observations parabolic_sar_values(const Candles& c, double start, double increment, double maximum) {
  std::size_t n = c.close.size();
  Observations out = Observations::unknown(n);
  ParabolicSar sar(c, start, increment, maximum);
  SarState& state = sar.state();
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_candle(c, i)) {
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
