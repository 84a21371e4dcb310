/*
 * Checks the indicator operations through execute_indicator_primitive, with tables of small inputs
 * and hand-checkable results, then the shared finishing step, the parameter reader and some
 * kernels directly. Builders turn lists of optional numbers into node inputs, where an empty
 * optional is an unknown observation. `observed` turns a result back into such a list, so one
 * comparison covers both the numbers and the places of the unknowns. Separate tests cover units,
 * warmups and the exact errors.
 */
#include "composition/indicator_evaluation.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "composition/series_kernels.hpp"
#include "composition/testing/series_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::observed;
using testing::Observed;
using testing::series_of;
using testing::series_on;
using testing::test_axis;
// Short name for an unknown observation, which keeps the tables below readable.
constexpr std::nullopt_t u = std::nullopt;

NodeInputs one(const Series& s) { return {{"series", NodeValue(s)}}; }
// Both series are built on one axis, sized by the left list, so the two lists should have equal
// length.
NodeInputs two(const Observed& left, const Observed& right) {
  Alignment axis = test_axis(left.size());
  return {{"left", NodeValue(series_on(axis, left))}, {"right", NodeValue(series_on(axis, right))}};
}
// The period belongs to the Windows value, which is why the window cases below pass no parameters.
NodeInputs window_of(const Observed& values, std::uint32_t period) {
  return {{"window", NodeValue(Windows{series_of(values), period})}};
}

// One row of the table: an operation with its inputs, and the full list expected back. The name is
// printed when the row fails.
struct Case {
  const char* name;
  Operation op;
  NodeInputs inputs;
  ParamValues params;
  Observed expected;
};

TEST(IndicatorPrimitive, DocumentedExamples) {
  // One observation at an interval of 86,400 seconds, so annualizing multiplies 0.01 by √365 ×
  // 100.
  Series daily = series_on(test_axis(1, 86'400), {0.01});
  // Some rows worked out. Weighted mean, period 2: (1×1 + 2×2) / 3 = 5/3. Exponential mean after
  // the gap, period 2: 4 and 5 start it again at 4.5, then 4.5 + 2/3 × (6 − 4.5) = 5.5. Kaufman:
  // the moves all go one way, so the fast factor (2/3)² = 4/9 applies and 2 + 4/9 × (3 − 2) =
  // 2.444. Balance: (3 − 1) / (3 + 1) × 100 = 50. Deviation: the squares sum to 32, and 32 / 8 = 4
  // has root 2, so it divides by the full count.
  std::vector<Case> cases = {
      {"ema 3", Operation::exponential_mean, one(series_of({1, 2, 3, 4, 5})), {{"period", 3}}, {u, u, 2, 3, 4}},
      {"ema restarts after a gap",
       Operation::exponential_mean,
       one(series_of({1, 2, u, 4, 5, 6, 7})),
       {{"period", 2}},
       {u, 1.5, u, u, 4.5, 5.5, 6.5}},
      {"wma", Operation::weighted_mean, one(series_of({1, 2, 4})), {{"period", 2}}, {u, 5.0 / 3.0, 10.0 / 3.0}},
      {"trima", Operation::triangular_mean, one(series_of({1, 2, 3, 4, 5})), {{"period", 4}}, {u, u, u, 2.5, 3.5}},
      {"hull of a rising line",
       Operation::hull_mean,
       one(series_of({1, 2, 3, 4, 5, 6})),
       {{"period", 4}},
       {u, u, u, u, 5, 6}},
      {"kama",
       Operation::kaufman_mean,
       one(series_of({1, 2, 3})),
       {{"period", 2}, {"fast", 2}, {"slow", 30}},
       {u, u, 2.444444444444444}},
      {"lag", Operation::lag, one(series_of({1, 2, 3})), {{"period", 1}}, {u, 1, 2}},
      {"scale", Operation::scale, one(series_of({1, 2, u})), {{"factor", 2}}, {2, 4, u}},
      {"abs", Operation::abs, one(series_of({-2, 3})), {}, {2, 3}},
      {"log return", Operation::log_return, one(series_of({100, 110})), {}, {u, 0.09531017980432493}},
      {"log return of a non-positive price",
       Operation::log_return,
       one(series_of({100, 0, 110, -1, 5})),
       {},
       {u, u, u, u, u}},
      {"annualized daily volatility", Operation::annualize_volatility, one(daily), {}, {19.1049731745428}},
      {"rising", Operation::rising, one(series_of({1, 2, 3, 3})), {{"period", 2}}, {u, u, 1, 0}},
      {"falling", Operation::falling, one(series_of({3, 2, 1, 1})), {{"period", 2}}, {u, u, 1, 0}},
      {"rising over a gap", Operation::rising, one(series_of({1, u, 3, 4, 5})), {{"period", 1}}, {u, u, u, 1, 1}},
      {"divide", Operation::divide, two({1, 4}, {2, 0}), {}, {0.5, u}},
      {"divide by negative zero", Operation::divide, two({1}, {-0.0}), {}, {u}},
      // (110 / 100 - 1) × 100 in doubles; the documentation rounds it to 10 and
      // -10.
      {"percent change",
       Operation::percent_change,
       two({110, 90}, {100, 100}),
       {},
       {10.000000000000009, -9.999999999999998}},
      {"balance", Operation::balance, two({3, 0, 2}, {1, 0, -2}), {}, {50, 0, u}},
      {"add with unknowns", Operation::add, two({1, u, 3}, {1, 2, u}), {}, {2, u, u}},
      {"window stdev", Operation::window_stdev, window_of({2, 4, 4, 4, 5, 5, 7, 9}, 8), {}, {u, u, u, u, u, u, u, 2}},
      {"window max", Operation::window_max, window_of({1, 3, 2}, 2), {}, {u, 3, 3}},
      {"window min", Operation::window_min, window_of({1, 3, 2}, 2), {}, {u, 1, 2}},
      {"window max across a gap",
       Operation::window_max,
       window_of({5, 1, u, 2, 1, 0, 4}, 2),
       {},
       {u, 5, u, u, 2, 1, 4}},
      {"linreg end", Operation::window_linreg_end, window_of({1, 2, 4}, 3), {}, {u, u, 23.0 / 6.0}},
      {"linreg slope", Operation::window_linreg_slope, window_of({1, 2, 4}, 3), {}, {u, u, 1.5}},
      {"linreg slope of one value", Operation::window_linreg_slope, window_of({7, u}, 1), {}, {0, u}},
      {"flat window has no deviation", Operation::window_stdev, window_of({0.1, 0.1, 0.1}, 3), {}, {u, u, 0}},
  };
  // The values are compared without a tolerance, so a change in the order of a kernel's
  // floating-point steps can fail a row. A failed operation ends the test, since there is no
  // result to read, while a wrong value lets the other rows run.
  for (const Case& c : cases) {
    auto result = execute_indicator_primitive(Primitive(c.op), c.inputs, c.params);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(observed(*result), c.expected) << c.name;
  }
}

TEST(IndicatorPrimitive, RangePosition) {
  Alignment axis = test_axis(3);
  // The first slot gives (15 − 10) / (20 − 10) = 0.5. In the second, low equals high, where the
  // division would be 0 / 0, and the expected answer is the middle, 0.5. The third has an unknown
  // value, which makes the result unknown although both bounds are known.
  NodeInputs inputs = {{"value", NodeValue(series_on(axis, {15, 7, u}))},
                       {"low", NodeValue(series_on(axis, {10, 7, 1}))},
                       {"high", NodeValue(series_on(axis, {20, 7, 2}))}};
  auto result = execute_indicator_primitive(Primitive(Operation::range_position), inputs, {});
  ASSERT_TRUE(result);
  EXPECT_EQ(observed(*result), (Observed{0.5, 0.5, u}));
  EXPECT_EQ(result->series()->unit, Unit::ratio());
}

TEST(IndicatorPrimitive, UnitsAndWarmups) {
  // One axis for both inputs lets the test confirm below that the result shares its buffer and
  // holds no rebuilt alignment.
  Alignment axis = test_axis(3);
  Series left = series_on(axis, {1, 2, 3});
  // The larger warmup is on the right input, so a result that just copied the left one would show
  // 1 instead of 2.
  left.warmup = 1;
  Series right = series_on(axis, {1, 1, 1});
  right.warmup = 2;
  NodeInputs inputs = {{"left", NodeValue(left)}, {"right", NodeValue(right)}};
  auto sum = execute_indicator_primitive(Primitive(Operation::add), inputs, {});
  auto ratio = execute_indicator_primitive(Primitive(Operation::divide), inputs, {});
  ASSERT_TRUE(sum && ratio);
  // Addition keeps the price unit of its left input, while division replaces it.
  EXPECT_EQ(sum->series()->unit, Unit::price("USD"));
  EXPECT_EQ(ratio->series()->unit, Unit::ratio());
  EXPECT_EQ(sum->series()->warmup, 2u);
  EXPECT_TRUE(sum->series()->alignment.same_buffer(axis));

  Series long_warmup = series_of({1, 2, 3, 4});
  // Four known values with a warmup of 3 set by hand: the mean of period 2 has one leading
  // unknown, which must not lower the 3. The next call is the reverse: no warmup on the input, and
  // two leading unknowns from period 3 raise it to 2.
  long_warmup.warmup = 3;
  auto ema = execute_indicator_primitive(Primitive(Operation::exponential_mean), one(long_warmup), {{"period", 2}});
  auto short_warmup = execute_indicator_primitive(Primitive(Operation::exponential_mean), one(series_of({1, 2, 3, 4})),
                                                  {{"period", 3}});
  ASSERT_TRUE(ema && short_warmup);
  EXPECT_EQ(ema->series()->warmup, 3u);
  EXPECT_EQ(short_warmup->series()->warmup, 2u);

  // An empty series is valid input even when the period is 5. There are no leading unknowns to
  // count, so the warmup of 4 carries over.
  Series empty = series_of({});
  empty.warmup = 4;
  auto none = execute_indicator_primitive(Primitive(Operation::weighted_mean), one(empty), {{"period", 5}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->series()->values.empty());
  EXPECT_EQ(none->series()->warmup, 4u);

  // The result holds 0 or 1 flags, so the price unit of the input must give way to the signal
  // unit.
  auto rising = execute_indicator_primitive(Primitive(Operation::rising), one(series_of({1, 2})), {{"period", 1}});
  ASSERT_TRUE(rising);
  EXPECT_EQ(rising->series()->unit, Unit::signal());
}

TEST(IndicatorPrimitive, Failures) {
  // Like Case, but the row expects an error. Code and message are both spelled out, so rewording a
  // message in the evaluator means changing its row here.
  struct Failure {
    const char* name;
    Operation op;
    NodeInputs inputs;
    ParamValues params;
    CodedError error;
  };
  // The largest finite double: times 10 it becomes infinite. The tiny divisor row gets there by
  // division, as 1e300 / 1e-300 would be 1e600, far above the limit of about 1.8e308.
  double big = std::numeric_limits<double>::max();
  // The port name is right but the value has the wrong shape, so the lookup succeeds and the error
  // must be "shape", not "missing_input".
  NodeInputs windows_on_series = {{"series", NodeValue(Windows{series_of({1}), 1})}};
  // Rows with several possible errors fix the order of the checks: with neither series nor period,
  // the missing series is reported. Text such as "2" is not read as a number, so it gets the same
  // message as an absent parameter, while 2.5 is a number and gets the range message.
  std::vector<Failure> failures = {
      {"other operation",
       Operation::window_mean,
       one(series_of({1})),
       {{"period", 2}},
       {"implementation_contract", "Unsupported primitive operation."}},
      {"missing series before period", Operation::exponential_mean, {}, {}, {"missing_input", "series"}},
      {"windows where a series is needed",
       Operation::lag,
       windows_on_series,
       {{"period", 1}},
       {"shape", "A numeric series is required."}},
      {"missing right", Operation::divide, {{"left", NodeValue(series_of({1}))}}, {}, {"missing_input", "right"}},
      {"series where windows are needed",
       Operation::window_max,
       one(series_of({1})),
       {},
       {"shape", "A trailing-window value is required."}},
      {"no window", Operation::window_min, {}, {}, {"shape", "A trailing-window value is required."}},
      {"period missing",
       Operation::weighted_mean,
       one(series_of({1})),
       {},
       {"parameter", "A positive integral period is required."}},
      {"hull period 1",
       Operation::hull_mean,
       one(series_of({1})),
       {{"period", 1}},
       {"parameter", "Hull needs a period of at least 2."}},
      {"fast missing",
       Operation::kaufman_mean,
       one(series_of({1})),
       {{"period", 2}, {"slow", 30}},
       {"parameter", "fast is required."}},
      {"slow fractional",
       Operation::kaufman_mean,
       one(series_of({1})),
       {{"period", 2}, {"fast", 2}, {"slow", 2.5}},
       {"parameter", "slow must be an integer between 1 and 100,000."}},
      {"fast as text",
       Operation::kaufman_mean,
       one(series_of({1})),
       {{"period", 2}, {"fast", "2"}, {"slow", 3}},
       {"parameter", "fast is required."}},
      {"factor as text",
       Operation::scale,
       one(series_of({1})),
       {{"factor", "2"}},
       {"parameter", "A finite factor is required."}},
      {"overflow",
       Operation::scale,
       one(series_of({big})),
       {{"factor", 10}},
       {"numeric_overflow",
        "An indicator produced a value that is not finite. "
        "No result was kept."}},
      {"tiny divisor",
       Operation::divide,
       two({1e300}, {1e-300}),
       {},
       {"numeric_overflow",
        "An indicator produced a value that is not finite. "
        "No result was kept."}},
  };
  for (const Failure& f : failures) {
    auto result = execute_indicator_primitive(Primitive(f.op), f.inputs, f.params);
    // Stops here on an unexpected success, because the next line reads the error.
    ASSERT_FALSE(result) << f.name;
    EXPECT_EQ(result.error(), f.error) << f.name;
  }
}

TEST(IndicatorPrimitive, IntegerParamBounds) {
  // The upper limit itself is accepted, and 3.0 counts as whole although it is stored as a double.
  EXPECT_EQ(integer_param({{"fast", 100'000}}, "fast"), 100'000u);
  EXPECT_EQ(integer_param({{"fast", 3.0}}, "fast"), 3u);
  // One step outside either end of the range 1 to 100,000, and a negative number, which must be
  // refused before the conversion to an unsigned type.
  for (double bad : {0.0, 100'001.0, -1.0}) {
    EXPECT_EQ(integer_param({{"fast", bad}}, "fast").error().message, "fast must be an integer between 1 and 100,000.");
  }
}

TEST(FinishSeries, RefusesNonFiniteKnownValuesAndKeepsUnknowns) {
  Observations values = Observations::from({u, 1});
  // Written through the view after construction, so the slot stays marked as known while holding
  // NaN. That is the state finish_series has to refuse.
  values.values()[1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(finish_series(series_of({1, 2}), values, std::nullopt).error().code, "numeric_overflow");
  // With no known value there is nothing to refuse, and the leading unknowns span the whole
  // series, so the warmup becomes its length, 2.
  auto fine = finish_series(series_of({1, 2}), Observations::from({u, u}), Unit::ratio());
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->series()->warmup, 2u);
  EXPECT_EQ(fine->series()->unit, Unit::ratio());
}

TEST(SeriesKernels, CollectKnownWindow) {
  Observations values = Observations::from({1, 2, u, 4});
  // The end index is exclusive: 0 to 2 covers the values 1 and 2. The range 1 to 3 includes the
  // unknown at index 2 and yields nothing, and so does the empty range 3 to 3.
  ASSERT_TRUE(collect_known_window(values, 0, 2));
  EXPECT_EQ(collect_known_window(values, 0, 2)->size(), 2u);
  EXPECT_FALSE(collect_known_window(values, 1, 3));
  EXPECT_FALSE(collect_known_window(values, 3, 3));
}

TEST(SeriesKernels, TrailingMeanSuppressesOnlyWindowsWithAnUnknown) {
  // The unknown at index 2 blocks the windows ending at 2 and 3. The next window holds 4 and 6 and
  // gives 5, so the gap leaves no trace in later sums.
  EXPECT_EQ(observed(trailing_mean_values(Observations::from({1, 2, u, 4, 6, 8}), 2)), (Observed{u, 1.5, u, u, 5, 7}));
}

// Compares the window extremes with a plain search of each window. The data has repeated values
// and a gap, both of which matter to a method that carries candidates from one window to the next.
TEST(SeriesKernels, WindowExtremesMatchANaiveScan) {
  Observations values = Observations::from({3, 1, 4, 1, 5, u, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9});
  // Period 1 makes each known value its own extreme. Period 20 exceeds the 16 observations, so no
  // slot may be known.
  for (std::size_t p : {1u, 2u, 3u, 5u, 20u}) {
    Observations max = window_statistic_values(values, p, WindowStatistic::max);
    Observations min = window_statistic_values(values, p, WindowStatistic::min);
    for (std::size_t t = 0; t < values.size(); ++t) {
      // The test t + 1 >= p must come first: the indices are unsigned, and with t = 1 and p = 3
      // the start t + 1 − p would wrap to a huge number.
      auto window = t + 1 >= p ? collect_known_window(values, t + 1 - p, t + 1) : std::nullopt;
      // Known slots must match before values are compared. Without a window there is nothing to
      // search, so the loop moves on.
      ASSERT_EQ(max.is_known(t), window.has_value()) << p << " " << t;
      if (!window) continue;
      EXPECT_EQ(max.at(t), *std::ranges::max_element(*window)) << p << " " << t;
      EXPECT_EQ(min.at(t), *std::ranges::min_element(*window)) << p << " " << t;
    }
  }
}

}  // namespace
}  // namespace velmar::composition
