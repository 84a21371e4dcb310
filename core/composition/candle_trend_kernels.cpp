#include "composition/candle_trend_kernels.hpp"

#include <algorithm>
#include <cmath>

#include "composition/internal/candle_columns.hpp"
#include "composition/internal/exponential_mean.hpp"


namespace velmar::composition {

namespace {

using internal::CandleColumns;
using internal::ExponentialMean;

// Writes a value or an unknown at i.
void store(Observations& out, std::size_t i, bool known, double value) {
  out.values()[i] = known ? value : 0.0;
  out.known()[i] = known;
}

// part × 100 / whole, 0 when the whole is 0.
double percent_of(double part, double whole) {
  double percent = part * 100 / whole;
  return whole == 0 ? 0.0 : percent;
}

double dx(double plus_di, double minus_di) {
  double sum = plus_di + minus_di;
  double index = std::abs(plus_di - minus_di) * 100 / sum;
  return sum == 0 ? 0.0 : index;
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
      : high_(c.high.values().data()),
        low_(c.low.values().data()),
        close_(c.close.values().data()),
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

  // The stop at candle i of a run that holds i - 2 and i - 1. Written without branches: whether the
  // trend reverses or makes a new extreme is not predictable.
  void follow_trend(std::size_t i) {
    double h = high_[i], l = low_[i], ph = high_[i - 1], pl = low_[i - 1];
    bool up = state_.up;
    double ep = state_.ep;
    double af = state_.af;
    double sar = (ep - state_.sar) * af + state_.sar;
    bool reverses = up ? sar > l : h > sar;
    bool extends = up ? ep < h : l < ep;
    bool now_up = up != reverses;
    double grown = std::min(inc_ + af, mx_);
    state_.af = reverses ? s_ : (extends ? grown : af);
    double ep_kept = up ? std::max(h, ep) : std::min(l, ep);
    state_.ep = reverses ? (up ? l : h) : ep_kept;
    // The stop below an uptrend, after a reversal from the trend's new extreme.
    double below = std::min(std::min(reverses ? std::min(l, ep) : sar, pl), low_[i - 2]);
    double above = std::max(std::max(reverses ? std::max(h, ep) : sar, ph), high_[i - 2]);
    state_.sar = now_up ? below : above;
    state_.up = now_up;
  }

  SarState& state() { return state_; }

 private:
  const double* high_;
  const double* low_;
  const double* close_;
  double s_, inc_, mx_;
  SarState state_;
};

}  // namespace

std::optional<CandleValues> candle_at(const Candles& c, std::size_t i) {
  bool known =
      c.open.is_known(i) && c.high.is_known(i) && c.low.is_known(i) && c.close.is_known(i) && c.volume.is_known(i);
  if (!known) return std::nullopt;
  return CandleValues{c.open.values()[i], c.high.values()[i], c.low.values()[i], c.close.values()[i],
                      c.volume.values()[i]};
}

Observations true_range_values(const Candles& c, bool own_range_first) {
  CandleColumns columns(c);
  Observations out = Observations::unknown(columns.size);
  for (std::size_t i = 0; i < columns.size; ++i) {
    double tr = 0.0;
    bool known = columns.true_range(i, own_range_first, tr);
    store(out, i, known, tr);
  }
  return out;
}

Observations atr_values(const Candles& c, std::size_t p) {
  CandleColumns columns(c);
  Observations out = Observations::unknown(columns.size);
  ExponentialMean atr(p, 1.0 / static_cast<double>(p));
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  for (std::size_t i = 0; i < columns.size; ++i) {
    double tr = 0.0;
    bool known = columns.true_range(i, true, tr);
    out_k[i] = atr.next(known, tr, out_v[i]);
  }
  return out;
}

DirectionalValues directional_values(const Candles& c, std::size_t p, std::size_t q) {
  CandleColumns columns(c);
  std::size_t n = columns.size;
  DirectionalValues out{Observations::unknown(n), Observations::unknown(n), Observations::unknown(n)};
  double factor = 1.0 / static_cast<double>(p);
  ExponentialMean atr_mean(p, factor);
  ExponentialMean plus_mean(p, factor);
  ExponentialMean minus_mean(p, factor);
  ExponentialMean adx_mean(q, 1.0 / static_cast<double>(q));
  const double* high = columns.high;
  const double* low = columns.low;
  bool previous_known = false;
  for (std::size_t i = 0; i < n; ++i) {
    bool known = columns.known(i);
    double tr = 0.0;
    bool tr_known = columns.true_range(i, false, tr);
    // Index 0 pairs with itself and has no movement.
    std::size_t before = i > 0 ? i - 1 : 0;
    bool moved = known & previous_known;
    previous_known = known;
    double up = high[i] - high[before];
    double down = low[before] - low[i];
    // Bitwise tests: which side moved more is not a predictable branch.
    double plus_dm = (up > 0) & (up > down) ? up : 0.0;
    double minus_dm = down > up ? std::max(down, 0.0) : 0.0;
    double atr = 0.0, ps = 0.0, ms = 0.0;
    bool atr_known = atr_mean.next(tr_known, tr, atr);
    bool plus_known = plus_mean.next(moved, plus_dm, ps) & atr_known;
    bool minus_known = minus_mean.next(moved, minus_dm, ms) & atr_known;
    double plus_di = percent_of(ps, atr);
    double minus_di = percent_of(ms, atr);
    store(out.plus_di, i, plus_known, plus_di);
    store(out.minus_di, i, minus_known, minus_di);
    double adx = 0.0;
    bool adx_known = adx_mean.next(plus_known & minus_known, dx(plus_di, minus_di), adx);
    store(out.adx, i, adx_known, adx);
  }
  return out;
}

SupertrendValues supertrend_values(const Candles& c, std::size_t p, double factor) {
  CandleColumns columns(c);
  std::size_t n = columns.size;
  SupertrendValues out{Observations::unknown(n), Observations::unknown(n)};
  ExponentialMean atr_mean(p, 1.0 / static_cast<double>(p));
  const double* high = columns.high;
  const double* low = columns.low;
  const double* close = columns.close;
  SupertrendState state;
  for (std::size_t i = 0; i < n; ++i) {
    double tr = 0.0;
    bool tr_known = columns.true_range(i, true, tr);
    double atr = 0.0;
    // A known ATR implies a known candle.
    if (!atr_mean.next(tr_known, tr, atr)) {
      state.previous_known = false;
      continue;
    }
    double mid = (high[i] + low[i]) * 0.5;
    double t = atr * factor;
    double lb = mid - t;
    double ub = t + mid;
    // Bitwise rather than short-circuit tests: the trend's turns are not predictable branches.
    bool has_pc = i > 0 && columns.close_known[i - 1];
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
  CandleColumns columns(c);
  Observations out = Observations::unknown(columns.size);
  ParabolicSar sar(c, start, increment, maximum);
  SarState& state = sar.state();
  for (std::size_t i = 0; i < columns.size; ++i) {
    if (!columns.known(i)) {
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
