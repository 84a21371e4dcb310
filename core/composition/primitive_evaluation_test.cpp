/*
 * Checks execute_primitive through tables of cases: each row names a primitive, its inputs and
 * params, and either the values with their warmup or the exact error. Small builders turn lists of
 * optional numbers into series and windows, and observed() turns results back into such lists for
 * comparison. One test compares raw bits instead, to hold the fast walks to the results of the
 * counting walk. It changes the shared lane width while it runs and puts it back at the end.
 */
#include "composition/primitive_evaluation.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "composition/internal/lanes.hpp"
#include "composition/sample.hpp"
#include "composition/series_kernels.hpp"
#include "composition/testing/series_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::observed;
using testing::Observed;
using testing::series_of;
using testing::series_on;
using testing::test_axis;
// Marks an unknown position, both in the inputs and in the expected values.
constexpr std::nullopt_t u = std::nullopt;

NodeInputs series_input_of(const Observed& values) { return {{"series", NodeValue(series_of(values))}}; }
// Builds a Windows value directly, without running Operation::window, so the reductions are tested
// on their own. `warmup` is the count the series brings along before any window is applied.
NodeInputs window_of(const Observed& values, std::uint32_t period, std::size_t warmup = 0) {
  Series s = series_of(values);
  s.warmup = warmup;
  return {{"window", NodeValue(Windows{s, period})}};
}
// Puts both series on one shared axis, so gain and loss pair up position by position. The axis
// takes its length from `gain`, so both lists need the same size.
NodeInputs averages(const Observed& gain, const Observed& loss) {
  Alignment axis = test_axis(gain.size());
  return {{"gain", NodeValue(series_on(axis, gain))}, {"loss", NodeValue(series_on(axis, loss))}};
}

// Warmup is stated apart from the expected values because it is a count carried with the series,
// not the number of unknowns found in it. In "period beyond the series" it is 7 for a series of
// two positions.
struct Case {
  const char* name;
  Primitive primitive;
  NodeInputs inputs;
  ParamValues params;
  Observed expected;
  std::size_t warmup;
};

// A window reduction gives a warmup of the series' own count plus period - 1: a warmup of 3 and a
// period of 5 give 3 + 4 = 7. A window that contains an unknown gives an unknown, so with period 2
// the gap at position 2 blanks positions 2 and 3, and the mean resumes with (4 + 5) / 2 = 4.5.
TEST(ExecutePrimitive, BaseOperations) {
  Alignment axis = test_axis(2);
  NodeInputs pair = {{"left", NodeValue(series_on(axis, {2, 3}))}, {"right", NodeValue(series_on(axis, {1, 2}))}};
  // Wilder's first value is the plain mean of `period` values, and later ones are (previous *
  // (period - 1) + value) / period. For {1, 1, 0, 2, 1} and period 3 that is 2/3, then (2/3 * 2 +
  // 2) / 3 = 1.111, then 1.074. After a gap it needs a new seed: with period 2, the values 2, 1, 0
  // give unknown, 1.5 and 0.75.
  std::vector<Case> cases = {
      {"window first", Primitive(Operation::window_first), window_of({1, 2, 3}, 2), {}, {u, 1, 2}, 1},
      {"window last", Primitive(Operation::window_last), window_of({1, 2, 3}, 2), {}, {u, 2, 3}, 1},
      {"window mean", Primitive(Operation::window_mean), window_of({1, 2, 3, 4}, 3), {}, {u, u, 2, 3}, 2},
      {"mean resumes once the unknown leaves",
       Primitive(Operation::window_mean),
       window_of({1, 2, u, 4, 5, 6}, 2),
       {},
       {u, 1.5, u, u, 4.5, 5.5},
       1},
      {"period beyond the series", Primitive(Operation::window_last), window_of({1, 2}, 5, 3), {}, {u, u}, 7},
      {"subtract", Primitive(Operation::subtract), pair, {}, {1, 1}, 0},
      {"positive part",
       Primitive(Operation::positive_part),
       series_input_of({-2, 0, 3, -0.0, u}),
       {},
       {0, 0, 3, 0, u},
       0},
      {"negative magnitude", Primitive(Operation::negative_magnitude), series_input_of({-2, 0, 3}), {}, {2, 0, 0}, 0},
      {"wilder",
       Primitive(Operation::wilder_mean),
       series_input_of({1, 1, 0, 2, 1}),
       {{"period", 3}},
       {u, u, 0.6666666666666666, 1.1111111111111112, 1.074074074074074},
       2},
      {"wilder restarts after a gap",
       Primitive(Operation::wilder_mean),
       series_input_of({1, 1, u, 2, 1, 0}),
       {{"period", 2}},
       {u, 1, u, u, 1.5, 0.75},
       1},
      {"wilder of period 1",
       Primitive(Operation::wilder_mean),
       series_input_of({3, 5, u, 7}),
       {{"period", 1}},
       {3, 5, u, 7},
       0},
      {"rsi",
       Primitive(Operation::rsi_from_averages),
       averages({2.0 / 3.0, 0, 5, 0, u}, {1.0 / 3.0, 0, 0, 4, -1}),
       {},
       {66.66666666666667, 50, 100, 0, u},
       0},
      {"window", Primitive(Operation::window), series_input_of({1, 2, 3}), {{"period", 2}}, {1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    auto result = execute_primitive(c.primitive, c.inputs, c.params);
    // Stops the test on a failed row, because the lines below dereference the result.
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(observed(*result), c.expected) << c.name;
    // Operation::window returns Windows, not a series, so its warmup is read from the series
    // inside. That row expects 0 despite a period of 2, since the extra period - 1 is added by the
    // reduction that reads the windows.
    const Series& s = result->series() ? *result->series() : result->windows()->series;
    EXPECT_EQ(s.warmup, c.warmup) << c.name;
  }
}

// Leading unknowns take the copying path of window_first and window_last, scattered ones the
// counting path; eleven positions cover a full block of the element-wise maps and a tail.
TEST(ExecutePrimitive, WindowEndsAndPairsFollowTheirUnknowns) {
  Alignment axis = test_axis(11);
  auto pair = [&](const char* left, const char* right, const Observed& a, const Observed& b) {
    return NodeInputs{{left, NodeValue(series_on(axis, a))}, {right, NodeValue(series_on(axis, b))}};
  };
  Observed ramp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // The unknowns sit at positions 0, 1, 4 and 10. With period 2 the window at position 5 is
  // {unknown, 6}, so window_last gives an unknown there even though the last value itself is
  // known.
  Observed holes = {u, u, 3, 4, u, 6, 7, 8, 9, 10, u};
  // The RSI row pairs a gain of -1 with an unknown loss and expects an unknown, not the error a
  // negative average gives when both sides are known. Its known positions follow 100 * gain /
  // (gain + loss): 1 and 4 give 20, a zero loss with some gain gives 100, and two zeros give 50.
  std::vector<Case> cases = {
      {"first, all known", Primitive(Operation::window_first), window_of(ramp, 3), {}, {u, u, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 2},
      {"last, leading unknowns",
       Primitive(Operation::window_last),
       window_of({u, u, u, 4, 5, 6, 7, 8, 9, 10, 11}, 3),
       {},
       {u, u, u, u, u, 6, 7, 8, 9, 10, 11},
       2},
      {"first, leading unknowns",
       Primitive(Operation::window_first),
       window_of({u, 2, 3, 4}, 2),
       {},
       {u, u, 2, 3},
       1},
      {"first, scattered unknowns", Primitive(Operation::window_first), window_of(holes, 2), {}, {u, u, u, 3, u, u, 6, 7, 8, 9, u}, 1},
      {"last, scattered unknowns", Primitive(Operation::window_last), window_of(holes, 2), {}, {u, u, u, 4, u, u, 7, 8, 9, 10, u}, 1},
      {"last, period 1 keeps the series", Primitive(Operation::window_last), window_of(holes, 1), {}, holes, 0},
      {"first, all unknown", Primitive(Operation::window_first), window_of({u, u, u}, 2), {}, {u, u, u}, 1},
      {"subtract, unknown on either side",
       Primitive(Operation::subtract),
       pair("left", "right", ramp, holes),
       {},
       {u, u, 0, 0, u, 0, 0, 0, 0, 0, u},
       0},
      {"subtract, leading unknowns on both sides",
       Primitive(Operation::subtract),
       pair("left", "right", {u, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {u, u, u, 1, 1, 1, 1, 1, 1, 1, 1}),
       {},
       {u, u, u, 3, 4, 5, 6, 7, 8, 9, 10},
       0},
      {"rsi, unknown averages and a negative one beside an unknown",
       Primitive(Operation::rsi_from_averages),
       pair("gain", "loss", {1, 0, 3, u, 2, 0, 1, 1, 4, -1, 0}, {1, 0, 0, 2, u, 2, 4, 1, 0, u, 0}),
       {},
       {50, 50, 100, u, u, 0, 20, 50, 100, u, 50},
       0},
  };
  for (const Case& c : cases) {
    auto result = execute_primitive(c.primitive, c.inputs, c.params);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(observed(*result), c.expected) << c.name;
    EXPECT_EQ(result->series()->warmup, c.warmup) << c.name;
  }
}

// Random values known from position 3 on, mostly around 100, with zeros, signed zeros, and some
// huge and tiny ones.
Observed random_known_from_three(std::size_t n, std::uint64_t seed) {
  // The seed fixes the sequence, so a failing size and period can be run again with the same
  // values. The list starts with three unknowns whatever `n` is, so `n` should be at least 3.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Observed values(3, u);
  while (values.size() < n) {
    double kind = unit(random);
    // About 5% are 0.0, 5% are -0.0, 2% go up to 1e12, 2% up to 1e-12, and the remaining 86% lie
    // between 100 and 101. Mixing such sizes makes rounding depend on the order of the additions,
    // so a walk that adds in another order can show up in the bits. No value is below zero, which
    // the RSI part needs, as it refuses negative averages.
    values.push_back(kind < 0.05 ? 0.0 : kind < 0.1 ? -0.0 : kind < 0.12 ? 1e12 * unit(random) : kind < 0.14 ? 1e-12 * unit(random) : 100.0 + unit(random));
  }
  return values;
}

// Copies the first `n` stored doubles, including those under unknown positions. The value must
// hold a series of at least `n` positions; cutting at `n` drops the extra gap so that both runs
// compare at equal length.
std::vector<double> bits_of(const NodeValue& value, std::size_t n) {
  std::span<const double> v = value.series()->values.values();
  return std::vector<double>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

// Comparing bytes tells 0.0 from -0.0, which == treats as equal. The sizes are compared first so
// that memcmp does not read past the shorter vector.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The window, Wilder and exponential means take a branch-free walk when every value is known from
// some position on; an unknown after the known ones sends the same values through the counting
// walk, and both give the same bits, on both vector widths. RSI's vector lanes give the bits of
// the formula 100·(g/m) / ((l/m) + (g/m)) with m = max(g, l).
TEST(ExecutePrimitive, FastWalksGiveTheBitsOfTheCountingWalk) {
  // SSE2 is part of the x86-64 baseline, while AVX2 is added only where the processor has it. On
  // other machines the wider lanes are not exercised.
  std::vector<internal::LaneWidth> widths = {internal::LaneWidth::sse2};
  if (__builtin_cpu_supports("avx2")) widths.push_back(internal::LaneWidth::avx2);
  // lane_width() returns a reference to a shared setting, so the value found here is restored
  // after the loops for the tests that follow. The comparisons inside use EXPECT, which lets a
  // mismatch go on to that restore.
  internal::LaneWidth chosen = internal::lane_width();
  for (internal::LaneWidth width : widths) {
    internal::lane_width() = width;
    // With 4 positions only one value is known, so periods above 1 never fill a window. 1001 is
    // not a multiple of 2 or 4, which leaves a tail after the vector lanes.
    for (std::size_t n : {4u, 40u, 1001u}) {
      for (std::uint32_t p : {1u, 2u, 3u, 14u, 20u}) {
        Observed values = random_known_from_three(n, n * 100 + p);
        // The two inputs differ only in one unknown after the last value. Since a result depends
        // only on its own and earlier positions, the first `n` must not change.
        Observed with_gap = values;
        with_gap.push_back(u);
        auto mean = [&](const Observed& v) {
          return execute_primitive(Primitive(Operation::window_mean), window_of(v, p), {}).value();
        };
        auto wilder = [&](const Observed& v) {
          return execute_primitive(Primitive(Operation::wilder_mean), series_input_of(v), {{"period", p}}).value();
        };
        EXPECT_TRUE(same_bits(bits_of(mean(values), n), bits_of(mean(with_gap), n))) << "mean n=" << n << " p=" << p;
        EXPECT_TRUE(same_bits(bits_of(wilder(values), n), bits_of(wilder(with_gap), n))) << "wilder n=" << n << " p=" << p;
        // Calls the kernel itself and wraps its output in a Series only so that bits_of can read
        // it. The smoothing factor is 2 / (p + 1), so a period of 3 gives 0.5 and a period of 1
        // gives 1.
        auto ema = [&](const Observed& v) {
          return NodeValue(Series{Unit::price("USD"), test_axis(v.size()),
                                  exponential_mean_values(series_of(v).values, p, 2.0 / (p + 1.0)), 0});
        };
        EXPECT_TRUE(same_bits(bits_of(ema(values), n), bits_of(ema(with_gap), n))) << "ema n=" << n << " p=" << p;
      }
      Observed gains = random_known_from_three(n, n);
      Observed losses = random_known_from_three(n, n + 1);
      auto rsi = execute_primitive(Primitive(Operation::rsi_from_averages), averages(gains, losses), {}).value();
      // The first three entries stay 0.0 because those averages are unknown and the comparison
      // also covers the doubles stored there.
      std::vector<double> expected(n, 0.0);
      for (std::size_t i = 3; i < n; ++i) {
        double g = *gains[i];
        double l = *losses[i];
        double m = std::max(g, l);
        // Dividing by the larger value first brings both terms to at most 1: g = 2 and l = 1 give
        // 100 * 1 / (0.5 + 1) = 66.67. Two zeros would be 0 / 0, hence the separate 50. The order
        // of operations matters, because regrouping them can change the last bit.
        expected[i] = m == 0.0 ? 50.0 : 100.0 * (g / m) / ((l / m) + (g / m));
      }
      EXPECT_TRUE(same_bits(bits_of(rsi, n), expected)) << "rsi n=" << n;
    }
  }
  internal::lane_width() = chosen;
}

// The rows share one input map although each operation reads only part of it, so inputs that an
// operation does not use are not refused here. candles_since counts from the latest true
// condition: {0, 1, 0} gives unknown, 0, 1, with a warmup of 1 for the position before the first
// signal.
TEST(ExecutePrimitive, DispatchesEveryFamily) {
  Alignment axis = test_axis(3);
  NodeInputs signals = {{"left", NodeValue(series_on(axis, {1, 0, 1}, Unit::signal()))},
                        {"right", NodeValue(series_on(axis, {1, 1, 0}, Unit::signal()))},
                        {"condition", NodeValue(series_on(axis, {0, 1, 0}, Unit::signal()))},
                        {"series", NodeValue(series_on(axis, {4, 5, 6}))}};
  std::vector<Case> cases = {
      {"and", Primitive(Operation::and_), signals, {}, {1, 0, 0}, 0},
      {"sample closes",
       Primitive(Operation::sample_price),
       {},
       {{"instrument", "SAMPLE:ALPHA"}},
       {10, 11, 13, 12, 15, 14, 16, 18, 17, 20},
       0},
      {"arithmetic", Primitive(ArithmeticOp::absolute), {{"series", NodeValue(series_of({-1}))}}, {}, {1}, 0},
      {"memory", Primitive(MemoryOp::candles_since), signals, {}, {u, 0, 1}, 1},
      {"time", Primitive(TimeOp::part), signals, {{"part", "hour"}, {"utc_offset", 0}}, {1, 2, 3}, 0},
      {"indicator", Primitive(Operation::lag), signals, {{"period", 1}}, {u, 4, 5}, 1},
  };
  for (const Case& c : cases) {
    auto result = execute_primitive(c.primitive, c.inputs, c.params);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(observed(*result), c.expected) << c.name;
    EXPECT_EQ(result->series()->warmup, c.warmup) << c.name;
  }
}

// The 24 hours hold 10 to 33 and the day takes the last, 33. The 9 warmup hours all fall inside
// that one day, whose closing hour is known, so the daily warmup is 0.
TEST(ExecutePrimitive, ResampleKeepsCompleteGroups) {
  Observed hours;
  for (int i = 0; i < 24; ++i) hours.push_back(i + 10);
  Series hourly = series_on(test_axis(24), hours);
  hourly.warmup = 9;
  auto daily =
      execute_primitive(Primitive(Operation::resample), {{"series", NodeValue(hourly)}}, {{"timeframe", "1d"}});
  ASSERT_TRUE(daily) << daily.error();
  EXPECT_EQ(observed(*daily), (Observed{33}));
  EXPECT_EQ(daily->series()->warmup, 0u);
  EXPECT_EQ(daily->series()->alignment.market().interval_seconds, 86'400u);
  // A last hour that is unknown gives an unknown day, counted as warmup.
  hours.back() = u;
  // The hour before the gap holds 32, but it does not stand in for the missing last one.
  auto unknown_day = execute_primitive(Primitive(Operation::resample), {{"series", NodeValue(series_of(hours))}},
                                       {{"timeframe", "1d"}});
  ASSERT_TRUE(unknown_day);
  EXPECT_EQ(observed(*unknown_day), (Observed{u}));
  EXPECT_EQ(unknown_day->series()->warmup, 1u);
}

// Both the code and the message are compared, so changing the wording of an error breaks its row.
// For the unknown instrument the expected error comes from sample_candles itself, which shows that
// it is passed on unchanged.
TEST(ExecutePrimitive, Failures) {
  struct Failure {
    const char* name;
    Primitive primitive;
    NodeInputs inputs;
    ParamValues params;
    CodedError error;
  };
  // The largest finite double: adding it to itself gives infinity. The mean of {big, big, 1} would
  // still fit in a double, but the sum behind it does not, and that is enough to fail. The Wilder
  // seed is tried with and without a trailing unknown to reach both walks.
  double big = std::numeric_limits<double>::max();
  // Puts a Windows value under the key `series`, so the input is present and only its shape is
  // wrong.
  NodeInputs windows_as_series = {{"series", window_of({1}, 1).at("window")}};
  std::vector<Failure> failures = {
      {"window needs a series",
       Primitive(Operation::window),
       windows_as_series,
       {{"period", 2}},
       {"shape", "A numeric series is required."}},
      {"window reduction needs windows",
       Primitive(Operation::window_mean),
       {{"window", NodeValue(series_of({1}))}},
       {},
       {"shape", "A trailing-window value is required."}},
      {"window reduction without input", Primitive(Operation::window_first), {}, {}, {"missing_input", "window"}},
      {"wilder overflow in the seed",
       Primitive(Operation::wilder_mean),
       series_input_of({big, big, big}),
       {{"period", 3}},
       {"numeric_overflow", "Wilder smoothing overflowed."}},
      {"wilder overflow in the seed, counting walk",
       Primitive(Operation::wilder_mean),
       series_input_of({big, big, big, u}),
       {{"period", 3}},
       {"numeric_overflow", "Wilder smoothing overflowed."}},
      {"rolling sum overflow",
       Primitive(Operation::window_mean),
       window_of({big, big, 1}, 3),
       {},
       {"numeric_overflow", "A rolling sum overflowed. No non-finite output was produced."}},
      {"missing loss",
       Primitive(Operation::rsi_from_averages),
       {{"gain", NodeValue(series_of({1}))}},
       {},
       {"missing_input", "loss"}},
      {"negative average",
       Primitive(Operation::rsi_from_averages),
       averages({1, -1}, {1, 1}),
       {},
       {"parameter", "RSI requires nonnegative smoothed gains and losses."}},
      {"instrument", Primitive(Operation::sample_price), {}, {{"instrument", 3}}, {"parameter", "Missing instrument."}},
      {"unknown instrument",
       Primitive(Operation::sample_candles),
       {},
       {{"instrument", "SAMPLE:GAMMA"}},
       sample_candles("SAMPLE:GAMMA").error()},
      {"world series",
       Primitive(Operation::world_series),
       {},
       {},
       {"world_data", "World data series only works inside a strategy run."}},
      {"resample candles needs candles",
       Primitive(Operation::resample_candles),
       {{"candles", NodeValue(series_of({1}))}},
       {{"timeframe", "1d"}},
       {"shape", "Candles are required. Connect a Candles node."}},
      {"timeframe",
       Primitive(Operation::resample),
       series_input_of({1}),
       {{"timeframe", "2h"}},
       {"parameter", "A supported timeframe is required."}},
  };
  for (const Failure& f : failures) {
    auto result = execute_primitive(f.primitive, f.inputs, f.params);
    ASSERT_FALSE(result) << f.name;
    EXPECT_EQ(result.error(), f.error) << f.name;
  }
  Series near_limit = series_of({1, 2});
  // A period of 3 adds 2 to the warmup, which goes one past the largest size_t. A period of 2
  // would add 1 and land exactly on the limit.
  near_limit.warmup = std::numeric_limits<std::size_t>::max() - 1;
  auto warmup =
      execute_primitive(Primitive(Operation::window_last), {{"window", NodeValue(Windows{near_limit, 3})}}, {});
  EXPECT_EQ(warmup.error(), (CodedError{"numeric_overflow", "Warmup exceeds the supported range."}));
}

}  // namespace
}  // namespace velmar::composition
