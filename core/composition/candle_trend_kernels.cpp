#include "composition/candle_trend_kernels.hpp"

#include <algorithm>
#include <cmath>

#include "composition/internal/candle_columns.hpp"
#include "composition/internal/exponential_mean.hpp"
#include "composition/internal/lanes.hpp"


namespace velmar::composition {

namespace {

using internal::bits;
using internal::CandleColumns;
using internal::ExponentialMean;
using internal::Pair;
using internal::PairMask;
using internal::select;
using internal::splat;

// Raw views of an output list, so that a loop's stores do not reload the list's buffers.
struct Output {
  explicit Output(Observations& out) : values(out.values().data()), known(out.known().data()) {}
  // Writes a value or an unknown at i.
  void store(std::size_t i, bool is_known, double value) const {
    values[i] = is_known ? value : 0.0;
    known[i] = is_known;
  }
  double* values;
  std::uint8_t* known;
};

// part × 100 / whole in each lane, 0 when the whole is 0: one division for two parts.
[[gnu::always_inline]] inline Pair percent_of(Pair part, double whole) {
  Pair percent = part * splat(100.0) / splat(whole);
  return whole == 0 ? splat(0.0) : percent;
}

double dx(double plus_di, double minus_di) {
  double sum = plus_di + minus_di;
  double index = std::abs(plus_di - minus_di) * 100 / sum;
  return sum == 0 ? 0.0 : index;
}

// The running state of one Supertrend run. Whether the line equals the upper band is kept as a
// flag, computed from the bands as soon as they are known, so that the trend's chain from candle
// to candle does not wait for a compare of the line.
struct SupertrendState {
  double upper;
  double lower;
  bool on_upper;
};

// The first candle of a run with an ATR starts on its upper band, in a downtrend.
SupertrendState supertrend_start(double lower, double upper) { return {upper, lower, upper == upper}; }

// The state after a candle with bands lb and ub that follows a known one whose close is pc; true
// where in a downtrend.
bool supertrend_step(SupertrendState& s, double lb, double ub, double pc, double close) {
  bool keep_lower = (lb <= s.lower) & !(pc < s.lower);
  double lower = keep_lower ? s.lower : lb;
  bool keep_upper = !(ub < s.upper) & !(pc > s.upper);
  double upper = keep_upper ? s.upper : ub;
  bool down = s.on_upper ? !(close > upper) : close < lower;
  // The line is the upper band in a downtrend, the lower one otherwise.
  s = {upper, lower, down ? upper == upper : lower == upper};
  return down;
}

// std::min and std::max in both lanes, without branches.
Pair lane_min(Pair a, Pair b) { return b < a ? b : a; }
Pair lane_max(Pair a, Pair b) { return a < b ? b : a; }

// Parabolic SAR. The state of a run that has begun its trend lives in both lanes of SSE2 registers,
// so that reversals and new extremes, which a market does not predict, are selects, not branches.
// The stop and the extreme point are stored as they are; a candle compares and bounds them in the
// trend's frame, negated in a downtrend, where the rules of an uptrend hold for the negated prices:
// negation is exact and -max(a, b) is min(-a, -b), ties included. One rule then serves both
// trends, and a candle's chain is the new stop, a sign flip, one compare and a select. The new stop
// itself is computed unflipped, since x - x is +0 in either frame.
class ParabolicSar {
 public:
  ParabolicSar(const Candles& c, double start, double increment, double maximum)
      : high_(c.high.values().data()),
        low_(c.low.values().data()),
        close_(c.close.values().data()),
        s_(splat(start)),
        inc_(splat(increment)),
        mx_(splat(maximum)) {}

  // The stop at candle i of a run whose previous candle is i - 1.
  double begin_trend(std::size_t i) {
    double h = high_[i], l = low_[i], ph = high_[i - 1], pl = low_[i - 1];
    bool rising = close_[i] > close_[i - 1];
    double e = rising ? h : l;
    double b = rising ? pl : ph;
    double sar = (e - b) * s_[0] + b;
    bool up = rising ? !(sar > l) : h > sar;
    if (rising) {
      sar = up ? std::min(sar, pl) : std::max(h, ph);
    } else {
      sar = up ? std::min(l, pl) : std::max(sar, ph);
    }
    up_ = up ? PairMask{-1, -1} : PairMask{0, 0};
    sar_ = splat(sar);
    ep_ = splat(up ? h : l);
    af_ = s_;
    return sar;
  }

  // The stop at candle i of a run that holds i - 2 and i - 1. Everything that does not depend on
  // the new stop is prepared first: min(min(sar, a), b) equals min(sar, min(a, b)), ties included,
  // since both keep the first of equal values.
  double follow_trend(std::size_t i) {
    Pair h = splat(high_[i]), l = splat(low_[i]);
    Pair floor = lane_min(splat(low_[i - 1]), splat(low_[i - 2]));
    Pair ceiling = lane_max(splat(high_[i - 1]), splat(high_[i - 2]));
    // The candle in the trend's frame: its high and low, and the bounds of the two before it.
    PairMask flip = ~up_ & bits(splat(-0.0));
    Pair fh = select(up_, h, -l), fl = select(up_, l, -h);
    Pair ffloor = select(up_, floor, -ceiling), fceiling = select(up_, ceiling, -floor);
    Pair ep = flipped(ep_, flip);
    Pair sar = flipped((ep_ - sar_) * af_ + sar_, flip);
    PairMask reverses = sar > fl;
    PairMask extends = ep < fh;
    af_ = select(reverses, s_, select(extends, lane_min(inc_ + af_, mx_), af_));
    // A reversal puts the stop beyond the highs and the extreme point on the low.
    Pair reversed = lane_max(lane_max(fh, ep), fceiling);
    ep_ = flipped(select(reverses, fl, lane_max(fh, ep)), flip);
    sar_ = flipped(select(reverses, reversed, lane_min(sar, ffloor)), flip);
    up_ ^= reverses;
    return sar_[0];
  }

 private:
  // x with its sign bits flipped where `flip` has them.
  static Pair flipped(Pair x, PairMask flip) { return __builtin_bit_cast(Pair, bits(x) ^ flip); }

  const double* high_;
  const double* low_;
  const double* close_;
  Pair s_, inc_, mx_;
  PairMask up_{};
  Pair sar_{}, ep_{}, af_{};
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
  std::size_t n = columns.size;
  Observations out = Observations::unknown(n);
  if (n == 0) return out;
  Output output(out);
  double first = 0.0;
  bool first_known = columns.true_range(0, own_range_first, first);
  output.store(0, first_known, first);
  // One pass without branches, so that it vectorises: every candle after the first has a
  // previous close, known or not.
  for (std::size_t i = 1; i < n; ++i) {
    double range = columns.high[i] - columns.low[i];
    double tr = columns.true_range_after(i);
    bool has_pc = columns.close_known[i - 1] != 0;
    bool known = columns.known(i) & (has_pc | own_range_first);
    output.store(i, known, has_pc ? tr : range);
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
  // The directional movements of candle i against i - 1; index 0 pairs with itself and has none.
  auto movement = [&](std::size_t i) {
    std::size_t before = i > 0 ? i - 1 : 0;
    // Up and down; each side counts where it moved more, up only above 0, down at or above it
    // (max(down, 0) keeps a down of -0): bitwise, since which side moved more is not predictable.
    Pair moves = Pair{high[i], low[before]} - Pair{high[before], low[i]};
    Pair other = __builtin_shufflevector(moves, moves, 1, 0);
    PairMask counts = (moves > splat(0.0)) | ((moves == splat(0.0)) & PairMask{0, -1});
    return select((moves > other) & counts, moves, splat(0.0));
  };
  Output plus_out(out.plus_di), minus_out(out.minus_di), adx_out(out.adx);
  bool previous_known = false;
  for (std::size_t i = 0; i < n; ++i) {
    // Seed phase: each mean seeds on its own values.
    bool known = columns.known(i);
    double tr = 0.0;
    bool tr_known = columns.true_range(i, false, tr);
    bool moved = known & previous_known;
    previous_known = known;
    Pair dm = movement(i);
    double atr = 0.0, ps = 0.0, ms = 0.0;
    bool atr_known = atr_mean.next(tr_known, tr, atr);
    bool plus_known = plus_mean.next(moved, dm[0], ps) & atr_known;
    bool minus_known = minus_mean.next(moved, dm[1], ms) & atr_known;
    Pair di = percent_of(Pair{ps, ms}, atr);
    plus_out.store(i, plus_known, di[0]);
    minus_out.store(i, minus_known, di[1]);
    double adx = 0.0;
    bool adx_known = adx_mean.next(plus_known & minus_known, dx(di[0], di[1]), adx);
    adx_out.store(i, adx_known, adx);
    if (!adx_known) continue;
    // Seeded phase: all four means take their next values for as long as the candles stay known.
    while (i + 1 < n && columns.known(i + 1)) {
      ++i;
      atr = atr_mean.follow(columns.true_range_after(i));
      dm = movement(i);
      di = percent_of(Pair{plus_mean.follow(dm[0]), minus_mean.follow(dm[1])}, atr);
      plus_out.values[i] = di[0];
      minus_out.values[i] = di[1];
      adx_out.values[i] = adx_mean.follow(dx(di[0], di[1]));
      plus_out.known[i] = minus_out.known[i] = adx_out.known[i] = 1;
    }
  }
  return out;
}

SupertrendValues supertrend_values(const Candles& c, std::size_t p, double factor) {
  CandleColumns columns(c);
  std::size_t n = columns.size;
  SupertrendValues out{Observations::unknown(n), Observations::unknown(n)};
  // A run's bands wait in the outputs, the lower one in the direction and the upper one in the
  // line, so that the ATR's chain runs alone; a second pass replaces them with the line and the
  // direction.
  double* line_v = out.line.values().data();
  double* direction_v = out.direction.values().data();
  auto store_bands = [&](std::size_t i, double atr) {
    double mid = (columns.high[i] + columns.low[i]) * 0.5;
    double t = atr * factor;
    direction_v[i] = mid - t;
    line_v[i] = t + mid;
  };
  auto emit = [&](std::size_t i, const SupertrendState& s, bool down) {
    line_v[i] = down ? s.upper : s.lower;
    direction_v[i] = down ? 1.0 : -1.0;
  };
  ExponentialMean atr_mean(p, 1.0 / static_cast<double>(p));
  for (std::size_t i = 0; i < n; ++i) {
    // Seed phase: the ATR of a run of known candles.
    double tr = 0.0;
    bool tr_known = columns.true_range(i, true, tr);
    double atr = 0.0;
    if (!atr_mean.next(tr_known, tr, atr)) continue;
    std::size_t first = i;
    store_bands(first, atr);
    // Seeded phase, for as long as the candles stay known.
    while (i + 1 < n && columns.known(i + 1)) {
      ++i;
      store_bands(i, atr_mean.follow(columns.true_range_after(i)));
    }
    SupertrendState state = supertrend_start(direction_v[first], line_v[first]);
    emit(first, state, true);
    for (std::size_t j = first + 1; j <= i; ++j) {
      emit(j, state, supertrend_step(state, direction_v[j], line_v[j], columns.close[j - 1], columns.close[j]));
    }
    std::fill(out.line.known().data() + first, out.line.known().data() + i + 1, 1);
    std::fill(out.direction.known().data() + first, out.direction.known().data() + i + 1, 1);
  }
  return out;
}

Observations parabolic_sar_values(const Candles& c, double start, double increment, double maximum) {
  CandleColumns columns(c);
  Observations out = Observations::unknown(columns.size);
  Output output(out);
  // The same Pair code either way; compiled for AVX2, its selects and copies take fewer instructions.
  internal::with_widest_lanes([&](auto) {
    ParabolicSar sar(c, start, increment, maximum);
    for (std::size_t i = 1; i < columns.size; ++i) {
      // The second candle of a run begins its trend; the first has no stop.
      if (!columns.known(i) || !columns.known(i - 1)) continue;
      output.store(i, true, sar.begin_trend(i));
      while (i + 1 < columns.size && columns.known(i + 1)) {
        ++i;
        output.store(i, true, sar.follow_trend(i));
      }
    }
  });
  return out;
}

}  // namespace velmar::composition
