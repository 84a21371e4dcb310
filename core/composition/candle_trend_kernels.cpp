#include "composition/candle_trend_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "composition/internal/candle_columns.hpp"
#include "composition/internal/exponential_mean.hpp"
#include "composition/internal/finite_watch.hpp"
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

// How many groups of candles ahead of its chains a Supertrend run computes true ranges and
// midpoints, and the rings that hold them.
constexpr std::size_t kSupertrendAhead = 4;
constexpr std::size_t kSupertrendRing = 64;
static_assert(kSupertrendRing >= (kSupertrendAhead + 1) * 4);

// One Supertrend run, one candle after the other. Its bands live in the lanes of an SSE2 register
// as {lower, -upper}: negated, the upper band follows the rules of the lower one, since negation is
// exact and -a < -b is b < a, NaN included. Whether the line equals the upper band is kept as a
// bit, computed from the bands as soon as they are known, so that the trend's chain does not wait
// for a compare of the line. The bands' chain (a compare, an or and a select) does not depend on
// the trend, and the trend's (two shifts) runs in integer registers; a market's turns are selects,
// not branches.
class SupertrendRun {
 public:
  // The run's first candle, with bands {lb, -ub} and close c as {c, -c}: it starts on its upper
  // band, in a downtrend.
  SupertrendRun(Pair bands, Pair close, double& line, double& direction)
      : bands_(bands), lower_(lower_of(bands)), close_(close) {
    on_upper_ = (same_as_upper(bands_) >> 1) & 1;
    line = upper_and_lower(bands_)[1];
    direction = 1.0;
  }

  // The next candle, with bands {lb, -ub} and close c as {c, -c}. The lower band is kept where
  // lb <= lower and !(pc < lower), the upper one where !(ub < upper) and !(pc > upper), pc being
  // the previous close.
  void step(Pair bands, Pair close, double& line, double& direction) {
    // Where neither band is NaN and the previous close does not cross it, max(band, kept) gives
    // the kept band on ties. The lower band is NaN only if the candle that set it had a NaN lb,
    // and is replaced where either is; a NaN upper band is kept by both compares.
    Pair lower = lower_of(bands);
    PairMask crossed = (close_ < bands_) | (lower != lower) | (lower_ != lower_);
    // maxpd: bands > bands_ ? bands : bands_.
    Pair kept = __builtin_ia32_maxpd(bands, bands_);
    bands_ = crossed ? bands : kept;
    lower_ = lower;
    close_ = close;
    // Bit 0: c < lower; bit 1: c > upper.
    unsigned beyond = static_cast<unsigned>(__builtin_ia32_movmskpd(close < bands_));
    // !(c > upper) on the upper band, c < lower on the lower one.
    unsigned down = ((beyond ^ 2U) >> on_upper_) & 1U;
    // The line is the upper band in a downtrend, the lower one otherwise.
    on_upper_ = (same_as_upper(bands_) >> down) & 1U;
    alignas(16) double lines[2];
    Pair both = upper_and_lower(bands_);
    __builtin_memcpy(lines, &both, sizeof both);
    line = lines[down];
    direction = kDirections[down];
  }

 private:
  static constexpr double kDirections[2] = {-1.0, 1.0};
  static constexpr long long kSign = static_cast<long long>(0x8000'0000'0000'0000ULL);
  // {lower, upper}.
  static Pair upper_and_lower(Pair bands) { return __builtin_bit_cast(Pair, bits(bands) ^ PairMask{0, kSign}); }
  // Bit 0: lower == upper; bit 1: upper == upper.
  static unsigned same_as_upper(Pair bands) {
    Pair upper = __builtin_shufflevector(upper_and_lower(bands), bands, 1, 3);
    return static_cast<unsigned>(__builtin_ia32_movmskpd(bands == upper));
  }
  // {lb, 0}: NaN in lane 0 only where lb is.
  static Pair lower_of(Pair bands) { return Pair{bands[0], 0.0}; }

  Pair bands_;
  Pair lower_;
  Pair close_;
  unsigned on_upper_;
};

// Parabolic SAR, one candle after the other. Reversals are rare, so they are the one branch; new
// extremes, which are not, and the stop's bounds are selects. Each trend has its own rule, the
// downtrend's the uptrend's with min and max exchanged.
class ParabolicSar {
 public:
  ParabolicSar(const Candles& c, double start, double increment, double maximum)
      : high_(c.high.values().data()),
        low_(c.low.values().data()),
        close_(c.close.values().data()),
        start_(start),
        increment_(increment),
        maximum_(maximum) {}

  // The stop at candle i of a run whose previous candle is i - 1.
  double begin_trend(std::size_t i) {
    double h = high_[i], l = low_[i], ph = high_[i - 1], pl = low_[i - 1];
    bool rising = close_[i] > close_[i - 1];
    double e = rising ? h : l;
    double b = rising ? pl : ph;
    double sar = (e - b) * start_ + b;
    bool up = rising ? !(sar > l) : h > sar;
    if (rising) {
      sar = up ? std::min(sar, pl) : std::max(h, ph);
    } else {
      sar = up ? std::min(l, pl) : std::max(sar, ph);
    }
    up_ = up;
    sar_ = sar;
    ep_ = up ? h : l;
    af_ = start_;
    return sar;
  }

  // The stop at candle i of a run that holds i - 2 and i - 1: the new stop, reversed beyond the
  // extremes where the candle crosses it, else bounded by the two candles before.
  double follow_trend(std::size_t i) {
    double h = high_[i], l = low_[i];
    double floor = smaller(low_[i - 1], low_[i - 2]);
    double ceiling = larger(high_[i - 1], high_[i - 2]);
    double sar = (ep_ - sar_) * af_ + sar_;
    double grown = smaller(increment_ + af_, maximum_);
    if (up_) {
      if (sar > l) [[unlikely]] {
        reverse(larger(larger(h, ep_), ceiling), l);
      } else {
        af_ = ep_ < h ? grown : af_;
        ep_ = larger(h, ep_);
        sar_ = smaller(sar, floor);
      }
    } else {
      if (sar < h) [[unlikely]] {
        reverse(smaller(smaller(l, ep_), floor), h);
      } else {
        af_ = l < ep_ ? grown : af_;
        ep_ = smaller(l, ep_);
        sar_ = larger(sar, ceiling);
      }
    }
    return sar_;
  }

 private:
  // std::min and std::max, ties included: the first of equal values.
  static double smaller(double a, double b) { return b < a ? b : a; }
  static double larger(double a, double b) { return a < b ? b : a; }

  void reverse(double sar, double ep) {
    up_ = !up_;
    sar_ = sar;
    ep_ = ep;
    af_ = start_;
  }

  const double* high_;
  const double* low_;
  const double* close_;
  double start_, increment_, maximum_;
  bool up_ = false;
  double sar_ = 0.0, ep_ = 0.0, af_ = 0.0;
};

// true_range_values from candle 1 on, lane_count<V> candles at a time, as the scalar loop there
// computes and stores each; `watch` sees every value. The first candle left for that loop.
template <class V>
std::size_t true_ranges_in_lanes(const CandleColumns& c, bool own_range_first, const Output& output,
                                 internal::FiniteWatch& watch) {
  using internal::as_flags;
  using internal::lanes_where;
  using internal::load_bytes;
  using Bytes = internal::LaneBytes<V>;
  using Mask = internal::MaskOf<V>;
  constexpr std::size_t lanes = internal::lane_count<V>;
  const Mask exponent = Mask{} + 0x7ff0'0000'0000'0000LL;
  const Bytes every = own_range_first ? Bytes{} + 1 : Bytes{};
  Mask non_finite{};
  std::size_t i = 1;
  for (; i + lanes <= c.size; i += lanes) {
    Bytes all = load_bytes<V>(c.open_known + i) & load_bytes<V>(c.high_known + i) & load_bytes<V>(c.low_known + i) &
                load_bytes<V>(c.close_known + i) & load_bytes<V>(c.volume_known + i);
    Bytes has_pc = as_flags<V>(load_bytes<V>(c.close_known + i - 1));
    Bytes known = as_flags<V>(all) & (has_pc | every);
    V range = internal::load<V>(c.high + i) - internal::load<V>(c.low + i);
    V value = lanes_where<V>(has_pc) ? c.true_ranges_after<V>(i) : range;
    V stored = lanes_where<V>(known) ? value : V{};
    std::memcpy(output.values + i, &stored, sizeof stored);
    std::memcpy(output.known + i, &known, sizeof known);
    non_finite |= (internal::bits(value) & exponent) == exponent;
  }
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    if (non_finite[lane] != 0) watch.see(std::numeric_limits<double>::infinity());
  }
  return i;
}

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
  internal::FiniteWatch watch;
  watch.see(first);
  // Without branches: every candle after the first has a previous close, known or not.
  std::size_t i = internal::with_widest_lanes([&](auto lanes) {
    return true_ranges_in_lanes<typename decltype(lanes)::type>(columns, own_range_first, output, watch);
  });
  for (; i < n; ++i) {
    double range = columns.high[i] - columns.low[i];
    double tr = columns.true_range_after(i);
    bool has_pc = columns.close_known[i - 1] != 0;
    bool known = columns.known(i) & (has_pc | own_range_first);
    output.store(i, known, has_pc ? tr : range);
    watch.see(has_pc ? tr : range);
  }
  watch.vouch_if_finite(out);
  return out;
}

Observations atr_values(const Candles& c, std::size_t p) {
  CandleColumns columns(c);
  Observations out = Observations::unknown(columns.size);
  ExponentialMean atr(p, 1.0 / static_cast<double>(p));
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  internal::FiniteWatch watch;
  for (std::size_t i = 0; i < columns.size; ++i) {
    double tr = 0.0;
    bool known = columns.true_range(i, true, tr);
    out_k[i] = atr.next(known, tr, out_v[i]);
    watch.see(out_v[i]);
  }
  watch.vouch_if_finite(out);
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
  std::size_t n = c.close.size();
  SupertrendValues out{Observations::for_overwrite(n), Observations::for_overwrite(n)};
  double* line_v = out.line.values().data();
  double* direction_v = out.direction.values().data();
  std::uint8_t* line_k = out.line.known().data();
  std::uint8_t* direction_k = out.direction.known().data();
  // The same Pair code either way; compiled for AVX2, its selects and copies take fewer
  // instructions and the true ranges are computed four candles at a time.
  internal::with_widest_lanes([&](auto lanes) {
    using V = typename decltype(lanes)::type;
    constexpr std::size_t width = internal::lane_count<V>;
    CandleColumns columns(c);
    ExponentialMean atr_mean(p, 1.0 / static_cast<double>(p));
    // The bands {hl2 - t, -(t + hl2)} of a candle, where t is factor × ATR, and its close as
    // {c, -c}.
    auto bands_of = [&](double mid, double atr) {
      double t = atr * factor;
      return Pair{mid - t, -(t + mid)};
    };
    auto close_of = [&](std::size_t i) { return Pair{columns.close[i], -columns.close[i]}; };
    // The candles after a run's first run as a pipeline over groups of one vector's candles: the
    // true ranges and midpoints of a group, in vector lanes, kSupertrendAhead groups ahead of the
    // ATR's chain and the bands' of an earlier one, which they feed through rings.
    alignas(64) double ranges[kSupertrendRing];
    alignas(64) double mids[kSupertrendRing];
    auto run_after = [&](SupertrendRun& run, std::size_t from, std::size_t end) {
      auto follow = [&](std::size_t i, double range, double mid) {
        run.step(bands_of(mid, atr_mean.follow(range)), close_of(i), line_v[i], direction_v[i]);
      };
      auto prepare = [&](std::size_t group) {
        std::size_t i = from + group * width;
        V range = columns.true_ranges_after<V>(i);
        V mid = columns.midpoints<V>(i);
        std::size_t r = (group * width) % kSupertrendRing;
        std::memcpy(ranges + r, &range, sizeof range);
        std::memcpy(mids + r, &mid, sizeof mid);
      };
      std::size_t groups = (end - from) / width;
      for (std::size_t g = 0; g < std::min(groups, kSupertrendAhead); ++g) prepare(g);
      for (std::size_t g = 0; g < groups; ++g) {
        if (g + kSupertrendAhead < groups) prepare(g + kSupertrendAhead);
        std::size_t r = (g * width) % kSupertrendRing;
        for (std::size_t k = 0; k < width; ++k) follow(from + g * width + k, ranges[r + k], mids[r + k]);
      }
      for (std::size_t i = from + groups * width; i < end; ++i) {
        follow(i, columns.true_range_after(i), columns.midpoints<double>(i));
      }
    };
    for (std::size_t i = 0; i < n; ++i) {
      // Seed phase: the ATR of a run of known candles.
      double tr = 0.0;
      bool tr_known = columns.true_range(i, true, tr);
      double atr = 0.0;
      if (!atr_mean.next(tr_known, tr, atr)) {
        line_v[i] = direction_v[i] = 0.0;
        line_k[i] = direction_k[i] = 0;
        continue;
      }
      SupertrendRun run(bands_of(columns.midpoints<double>(i), atr), close_of(i), line_v[i], direction_v[i]);
      // Seeded phase, for as long as the candles stay known.
      std::size_t end = columns.first_unknown(i + 1);
      run_after(run, i + 1, end);
      std::fill(line_k + i, line_k + end, 1);
      std::fill(direction_k + i, direction_k + end, 1);
      i = end - 1;
    }
  });
  return out;
}

Observations parabolic_sar_values(const Candles& c, double start, double increment, double maximum) {
  CandleColumns columns(c);
  Observations out = Observations::unknown(columns.size);
  double* out_v = out.values().data();
  std::uint8_t* out_k = out.known().data();
  ParabolicSar sar(c, start, increment, maximum);
  for (std::size_t i = 1; i < columns.size; ++i) {
    // The second candle of a run begins its trend; the first has no stop.
    if (!columns.known(i) || !columns.known(i - 1)) continue;
    std::size_t end = columns.first_unknown(i + 1);
    out_v[i] = sar.begin_trend(i);
    for (std::size_t j = i + 1; j < end; ++j) out_v[j] = sar.follow_trend(j);
    std::fill(out_k + i, out_k + end, std::uint8_t{1});
    i = end - 1;
  }
  return out;
}

}  // namespace velmar::composition
