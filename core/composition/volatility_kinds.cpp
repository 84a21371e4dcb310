/*
 * Builds the indicators of one group as compositions: small graphs of steps that refer to each
 * other, and to parameters, by string id. A spec pairs such a body with its parameters and texts,
 * and volatility_definitions turns the specs into definitions in table order. The Bollinger kinds
 * and the z-score share the steps of bollinger_steps and append their own. Ids and parameter names
 * must therefore agree between the shared steps, the appended steps and the parameter lists.
 */
#include "composition/volatility_kinds.hpp"

#include "composition/definition_builders.hpp"
#include "composition/indicator_frame.hpp"

namespace velmar::composition {

namespace {

constexpr const char* kGroup = "Volatility and statistics";
constexpr const char* kWindowWarmup = "Available from the first full window. Warmup is shown in the results.";

// P2: a window of at least two values.
ParamSpec statistic_period() { return number_param("period", "Period", 20, 2, 1'000, 1); }
// P1: a one-value window is allowed.
ParamSpec extreme_period() { return number_param("period", "Period", 20, 1, 1'000, 1); }

// Appends `more` after `steps`, keeping both orders. Both lists are owned copies, so the elements
// can be moved. Nothing checks here for an id that occurs in both.
std::vector<Step> with_steps(std::vector<Step> steps, std::vector<Step> more) {
  for (Step& step : more) steps.push_back(std::move(step));
  return steps;
}

// `math.window@1` over the input, then one window statistic as the output step.
Body window_statistic_body(const std::string& output, const std::string& kind) {
  // `output` serves twice, as the id of the statistic step and as the composition's result, so the
  // two can't drift apart. "period" is bound by name: a spec using this body must declare a
  // parameter called that, as statistic_period and extreme_period do.
  return Body{Composition{
      {window_step("window", Source::input("series"), "period"), window_stat_step(output, kind, "window")}, output}};
}

// Shared frame of the four Bollinger kinds. `output` must name a step of bollinger_steps(true) or
// of `extra`: the plain bands pass no extra steps and pick "upper" or "lower", while the others
// pick the last step they add.
IndicatorSpec band_spec(std::string kind, std::string label, std::vector<Step> extra, std::string output,
                        std::string summary, std::string example, bool ratio_output) {
  // The fields are positional, so std::nullopt has to hold its place for ratio_output to land in
  // the last one.
  return {std::move(kind),
          std::move(label),
          kGroup,
          bollinger_params(),
          Body{Composition{with_steps(bollinger_steps(true), std::move(extra)), std::move(output)}},
          std::move(summary),
          kWindowWarmup,
          std::move(example),
          std::nullopt,
          ratio_output};
}

// The band examples share one window: 2,4,4,4,5,5,7,9 has mean 5 and squared distances summing to
// 32, so the deviation is sqrt(32/8) = 2. With k=2 the width is 4 and the bands are 9 and 1; %B of
// price 9 is (9-1)/(9-1) = 1 and bandwidth is 100*8/5 = 160. A flat window has deviation 0, which
// makes the z-score unknown through its division, while %B goes through range_position and gives
// 0.5.
std::vector<IndicatorSpec> volatility_specs() {
  const Source input = Source::input("series");
  // Historical volatility windows the returns, not the prices. The first price has no return, so p
  // returns take p+1 prices, and that entry carries its own warmup text instead of kWindowWarmup.
  // ratio_output is set for the results that are no longer in the price unit, such as the z-score,
  // and left out or false for those that still are.
  return {
      {"official.stdev@1",
       "Standard Deviation",
       kGroup,
       {statistic_period()},
       window_statistic_body("deviation", "math.window_stdev@1"),
       "Population standard deviation of the last p prices, in the price unit. The same measure Bollinger Bands use.",
       kWindowWarmup,
       "Prices 2,4,4,4,5,5,7,9 with p=8 -> 2"},
      band_spec("official.bollinger_upper@1", "Bollinger upper band", {}, "upper",
                "Upper = SMA(price, p) + k * standard deviation(price, p), with the population standard deviation.",
                "Prices 2,4,4,4,5,5,7,9 with p=8, k=2 -> 5 + 2*2 = 9", false),
      band_spec("official.bollinger_lower@1", "Bollinger lower band", {}, "lower",
                "Lower = SMA(price, p) - k * standard deviation(price, p). The middle band is the Simple Moving "
                "Average.",
                "Prices 2,4,4,4,5,5,7,9 with p=8, k=2 -> 5 - 2*2 = 1", false),
      band_spec(
          "official.bollinger_percent_b@1", "Bollinger %B",
          {composite_step("percent_b", "math.range_position@1",
                          {{"value", input}, {"low", Source::step("lower")}, {"high", Source::step("upper")}}, {})},
          "percent_b",
          "%B = (price - lower band) / (upper band - lower band): 0 on the lower band, 1 on the upper band, "
          "outside 0 to 1 beyond them. Flat prices give 0.5.",
          "Price 9 on an upper band of 9 and a lower band of 1 -> 1", true),
      band_spec("official.bollinger_bandwidth@1", "Bollinger Bandwidth",
                {pair_step("spread", "math.subtract@1", Source::step("upper"), Source::step("lower")),
                 pair_step("relative", "math.divide@1", Source::step("spread"), Source::step("mean")),
                 scale_step("bandwidth", Source::step("relative"), 100)},
                "bandwidth", "Bandwidth = 100 * (upper band - lower band) / middle band. Low values mark a squeeze.",
                "Bands 9 and 1 around a middle of 5 -> 160", true),
      {"official.zscore@1",
       "Z-score",
       kGroup,
       {statistic_period()},
       Body{Composition{
           with_steps(bollinger_steps(false),
                      {pair_step("distance", "math.subtract@1", input, Source::step("mean")),
                       pair_step("zscore", "math.divide@1", Source::step("distance"), Source::step("deviation"))}),
           "zscore"}},
       "Z = (price - SMA(price, p)) / standard deviation(price, p): how many deviations the price is from its "
       "average. Unknown when the window is flat.",
       kWindowWarmup,
       "Prices 2,4,4,4,5,5,7,9 with p=8 -> (9-5)/2 = 2",
       std::nullopt,
       true},
      {"official.highest@1",
       "Highest value",
       kGroup,
       {extreme_period()},
       window_statistic_body("highest", "math.window_max@1"),
       "The highest of the last p values, the current one included. On closes, the upper Donchian channel of closing "
       "prices.",
       kWindowWarmup,
       "Prices 1,3,2 with p=2 -> null,3,3"},
      {"official.lowest@1",
       "Lowest value",
       kGroup,
       {extreme_period()},
       window_statistic_body("lowest", "math.window_min@1"),
       "The lowest of the last p values, the current one included. On closes, the lower Donchian channel of closing "
       "prices.",
       kWindowWarmup,
       "Prices 1,3,2 with p=2 -> null,1,2"},
      {"official.linreg@1",
       "Linear Regression",
       kGroup,
       {statistic_period()},
       window_statistic_body("value", "math.window_linreg_end@1"),
       "The least squares line through the last p prices, evaluated at the current candle. Also called the time "
       "series forecast.",
       kWindowWarmup,
       "Prices 1,2,4 with p=3 -> 23/6"},
      {"official.linreg_slope@1",
       "Linear Regression Slope",
       kGroup,
       {statistic_period()},
       window_statistic_body("slope", "math.window_linreg_slope@1"),
       "Slope of the least squares line through the last p prices, in price per candle. Positive in an uptrend.",
       kWindowWarmup,
       "Prices 1,2,4 with p=3 -> 1.5"},
      {"official.historical_volatility@1",
       "Historical Volatility",
       kGroup,
       {statistic_period()},
       Body{Composition{{series_step("returns", "math.log_return@1", input, {}),
                         window_step("window", Source::step("returns"), "period"),
                         window_stat_step("deviation", "math.window_stdev@1", "window"),
                         series_step("annual", "math.annualize_volatility@1", Source::step("deviation"), {})},
                        "annual"}},
       "100 * population standard deviation of the last p logarithmic returns * sqrt(candles in a 365-day year). "
       "Annualized for a market open every day, like crypto.",
       "The first value needs p+1 prices.",
       "Daily log returns with a deviation of 1% -> 19.1049731745",
       std::nullopt,
       true},
  };
}

}  // namespace

std::vector<ParamSpec> bollinger_params() {
  // `deviations` is the name that the width step of bollinger_steps binds to; renaming it here
  // alone would break that binding.
  return {statistic_period(), number_param("deviations", "Standard deviations", 2, 0.1, 10, 0.1)};
}

// The ids made here are the interface to the appended steps: the z-score reads "mean" and
// "deviation", %B reads "lower" and "upper", bandwidth reads "upper", "lower" and "mean".
std::vector<Step> bollinger_steps(bool with_bands) {
  std::vector<Step> steps = {window_step("window", Source::input("series"), "period"),
                             window_stat_step("mean", "math.window_mean@1", "window"),
                             window_stat_step("deviation", "math.window_stdev@1", "window")};
  // Stopping before "width" matters to the z-score, which declares only `period` and so has no
  // `deviations` for that step to bind to.
  if (!with_bands) return steps;
  return with_steps(
      std::move(steps),
      {series_step("width", "math.scale@1", Source::step("deviation"), {{"factor", Binding::parameter("deviations")}}),
       pair_step("upper", "math.add@1", Source::step("mean"), Source::step("width")),
       pair_step("lower", "math.subtract@1", Source::step("mean"), Source::step("width"))});
}

std::vector<Definition> volatility_definitions() {
  std::vector<Definition> out;
  // The loop variable is a non-const reference so that each spec can be moved out of the temporary
  // list, which lives until the loop ends.
  for (IndicatorSpec& spec : volatility_specs()) out.push_back(indicator_definition(std::move(spec)));
  return out;
}

}  // namespace velmar::composition
