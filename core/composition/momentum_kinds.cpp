/*
 * Describes momentum oscillators as small graphs of named steps; no price is computed here. Each
 * row of the table joins parameters, steps, the id of the step that gives the result, and
 * documentation, and `momentum_definitions` turns the rows into definitions in table order. Steps
 * find their inputs by string id, either the incoming series or an earlier step, and find their
 * settings by parameter id, so an id must be spelled the same wherever it is used. The MACD family
 * shares one parameter list and one step list, which the longer variants extend.
 */
#include "composition/momentum_kinds.hpp"

#include "composition/definition_builders.hpp"
#include "composition/indicator_frame.hpp"

namespace velmar::composition {

namespace {

constexpr const char* kGroup = "Momentum and oscillators";

// Allows whole numbers from 1 to `max`. Parameters that size a window or a WMA pass 1,000 in the
// table below, while those read by EMA and lag steps keep the default of 100,000.
ParamSpec whole_param(std::string id, std::string label, double default_value, double max = 100'000) {
  return number_param(std::move(id), std::move(label), default_value, 1, max, 1);
}

// The MACD pieces, then the signal period and the `signal` EMA of the MACD line.
std::vector<ParamSpec> signal_params() {
  // Starting from the shared list keeps the ids `fast` and `slow`, which the reused MACD steps
  // read.
  std::vector<ParamSpec> params = macd_params();
  params.push_back(whole_param("signal", "Signal period", 9));
  return params;
}

std::vector<Step> signal_steps() {
  std::vector<Step> steps = macd_steps();
  // The first "signal" is the id of the new step and the last is the parameter that sets its
  // period; the two names live apart. With the default periods the first value needs 26 + 9 - 1 =
  // 34 prices, since the EMA can start only once the MACD line exists.
  steps.push_back(ema_step("signal", Source::step("macd"), "signal"));
  return steps;
}

std::vector<Step> histogram_steps() {
  std::vector<Step> steps = signal_steps();
  // Both operands are already in the list, because the signal steps include the MACD steps. The
  // order sets the sign: MACD 0.7 and signal 0.5 give +0.2.
  steps.push_back(pair_step("histogram", "math.subtract@1", Source::step("macd"), Source::step("signal")));
  return steps;
}

std::vector<Step> ppo_steps() {
  std::vector<Step> steps = macd_steps();
  // Replaces the last step, so it relies on `macd_steps` ending with the difference and on `fast`
  // and `slow` coming before it. A step appended there would be overwritten here in place of the
  // difference. The slow EMA is the base of the percentage: 105 against 100 gives 5.
  steps.back() = pair_step("ppo", "math.percent_change@1", Source::step("fast"), Source::step("slow"));
  return steps;
}

// Warm-up adds up along the chain, because a step of period p needs p known inputs and so delays
// the result by p-1. TRIX has its third EMA after 3p-2 prices and the lag adds one, so period 15
// needs 44. TSI starts from changes, which cost one price, so 25 and 13 need 1 + 25 + 12 = 38. For
// the stochastic RSI, 14, 14 and 3 need 15 + 13 + 2 = 30. Keep the warm-up text in step with the
// graph when a step is added or removed.
std::vector<IndicatorSpec> momentum_specs() {
  // Stands for the incoming price series. Percent change and balance already give results in
  // percent, so PPO, TRIX, ROC, CMO and Coppock have no scaling step, while TSI and the stochastic
  // RSI multiply a plain fraction by 100. Adding a scale to the first group would inflate its
  // values a hundredfold.
  const Source input = Source::input("series");
  // CMO averages gains and losses although its formula sums them, because both means divide by the
  // same p and it cancels. Changes +1,+1,-1 split into gains 1,1,0 and losses 0,0,1, with means
  // 2/3 and 1/3, so the balance is 100 * (1/3) / 1 = 33.33. Both windows must use the same period
  // for this to hold. In Coppock, two candles of 1% growth compound to 2.01, to which the
  // one-candle change adds 1.
  return {
      {"official.macd@1", "MACD line", kGroup, macd_params(), Body{Composition{macd_steps(), "macd"}},
       "MACD = EMA(price, fast) - EMA(price, slow), in the price unit.",
       "The first value needs as many prices as the longer period.",
       "Prices 1,2,3,4,5 with fast 2, slow 3 -> null,null,0.5,0.5,0.5"},
      {"official.macd_signal@1", "MACD signal line", kGroup, signal_params(),
       Body{Composition{signal_steps(), "signal"}}, "Signal = EMA(MACD, signal period).",
       "The first value needs the longer period plus the signal period minus 1 prices.",
       "Prices 1..6 rising by 1 with fast 2, slow 3, signal 2 -> null for 3 prices, then 0.5"},
      {"official.macd_histogram@1", "MACD histogram", kGroup, signal_params(),
       Body{Composition{histogram_steps(), "histogram"}},
       "Histogram = MACD - Signal. Positive while the MACD is above its signal line.", "Same as the signal line.",
       "Prices 1..6 rising by 1 with fast 2, slow 3, signal 2 -> null for 3 prices, then 0"},
      {"official.ppo@1", "Percentage Price Oscillator", kGroup, macd_params(), Body{Composition{ppo_steps(), "ppo"}},
       "PPO = 100 * (EMA(fast) - EMA(slow)) / EMA(slow). The MACD in percent, comparable across prices.",
       "The first value needs as many prices as the longer period.", "Fast EMA 105 and slow EMA 100 -> 5", std::nullopt,
       true},
      {"official.trix@1",
       "TRIX",
       kGroup,
       {whole_param("period", "Period", 15)},
       Body{Composition{
           {ema_step("e1", input, "period"), ema_step("e2", Source::step("e1"), "period"),
            ema_step("e3", Source::step("e2"), "period"), lag_step("previous", Source::step("e3"), Binding::literal(1)),
            pair_step("trix", "math.percent_change@1", Source::step("e3"), Source::step("previous"))},
           "trix"}},
       "TRIX = 100 * (EMA3(t) / EMA3(t-1) - 1), where EMA3 is an EMA of an EMA of an EMA of the price.",
       "The first value needs 3p-1 prices.",
       "A triple EMA going from 100 to 101 -> 1",
       std::nullopt,
       true},
      {"official.momentum@1",
       "Momentum",
       kGroup,
       {whole_param("period", "Period", 10)},
       Body{Composition{{lag_step("previous", input, Binding::parameter("period")),
                         pair_step("momentum", "math.subtract@1", input, Source::step("previous"))},
                        "momentum"}},
       "Momentum = price(t) - price(t-p), in the price unit.",
       "The first value needs p+1 prices.",
       "Prices 10,11,13 with p=2 -> null,null,3"},
      {"official.roc@1",
       "Rate of Change",
       kGroup,
       {whole_param("period", "Period", 10)},
       Body{Composition{{lag_step("previous", input, Binding::parameter("period")),
                         pair_step("roc", "math.percent_change@1", input, Source::step("previous"))},
                        "roc"}},
       "ROC = 100 * (price(t) / price(t-p) - 1). Unknown when price(t-p) is 0.",
       "The first value needs p+1 prices.",
       "Prices 100,105,110 with p=2 -> null,null,10",
       std::nullopt,
       true},
      {"official.cmo@1",
       "Chande Momentum Oscillator",
       kGroup,
       {whole_param("period", "Period", 14, 1'000)},
       Body{Composition{{series_step("changes", "official.price_difference@1", input, {}),
                         series_step("gains", "math.positive_part@1", Source::step("changes"), {}),
                         series_step("losses", "math.negative_magnitude@1", Source::step("changes"), {}),
                         window_step("gain_window", Source::step("gains"), "period"),
                         window_step("loss_window", Source::step("losses"), "period"),
                         window_stat_step("gain", "math.window_mean@1", "gain_window"),
                         window_stat_step("loss", "math.window_mean@1", "loss_window"),
                         pair_step("cmo", "math.balance@1", Source::step("gain"), Source::step("loss"))},
                        "cmo"}},
       "CMO = 100 * (sum of gains - sum of losses) / (sum of gains + sum of losses) over the last p price changes. "
       "A flat window is 0.",
       "The first value needs p+1 prices.",
       "Changes +1,+1,-1 with p=3 -> 100 * (2-1)/(2+1) = 33.3333333333",
       std::pair{-100.0, 100.0},
       true},
      {"official.tsi@1",
       "True Strength Index",
       kGroup,
       {whole_param("long", "Long period", 25), whole_param("short", "Short period", 13)},
       Body{Composition{{series_step("changes", "official.price_difference@1", input, {}),
                         series_step("size", "math.abs@1", Source::step("changes"), {}),
                         ema_step("m1", Source::step("changes"), "long"), ema_step("m2", Source::step("m1"), "short"),
                         ema_step("a1", Source::step("size"), "long"), ema_step("a2", Source::step("a1"), "short"),
                         pair_step("ratio", "math.divide@1", Source::step("m2"), Source::step("a2")),
                         scale_step("tsi", Source::step("ratio"), 100)},
                        "tsi"}},
       "TSI = 100 * EMA(EMA(change, long), short) / EMA(EMA(|change|, long), short). Unknown when prices did not "
       "move at all.",
       "The first value needs long + short prices.",
       "Prices rising by 1 every candle -> 100",
       std::pair{-100.0, 100.0},
       true},
      {"official.coppock@1",
       "Coppock Curve",
       kGroup,
       {whole_param("long", "Long ROC period", 14), whole_param("short", "Short ROC period", 11),
        whole_param("smoothing", "WMA period", 10, 1'000)},
       Body{Composition{{lag_step("long_ago", input, Binding::parameter("long")),
                         lag_step("short_ago", input, Binding::parameter("short")),
                         pair_step("long_roc", "math.percent_change@1", input, Source::step("long_ago")),
                         pair_step("short_roc", "math.percent_change@1", input, Source::step("short_ago")),
                         pair_step("sum", "math.add@1", Source::step("long_roc"), Source::step("short_roc")),
                         series_step("coppock", "official.wma@1", Source::step("sum"),
                                     {{"period", Binding::parameter("smoothing")}})},
                        "coppock"}},
       "Coppock = WMA(ROC(long) + ROC(short), smoothing), with ROC in percent.",
       "The first value needs the long period plus the WMA period prices.",
       "Prices growing 1% every candle with long 2, short 1, WMA 1 -> 2.01 + 1 = 3.01",
       std::nullopt,
       true},
      {"official.stoch_rsi@1",
       "Stochastic RSI",
       kGroup,
       {whole_param("rsi_period", "RSI period", 14), whole_param("stoch_period", "Stochastic period", 14, 1'000),
        whole_param("smooth", "Smoothing (%K)", 3, 1'000)},
       Body{Composition{
           {series_step("rsi", "official.rsi@1", input, {{"period", Binding::parameter("rsi_period")}}),
            window_step("rsi_window", Source::step("rsi"), "stoch_period"),
            window_stat_step("highest", "math.window_max@1", "rsi_window"),
            window_stat_step("lowest", "math.window_min@1", "rsi_window"),
            composite_step(
                "position", "math.range_position@1",
                {{"value", Source::step("rsi")}, {"low", Source::step("lowest")}, {"high", Source::step("highest")}},
                {}),
            scale_step("raw", Source::step("position"), 100),
            window_step("smooth_window", Source::step("raw"), "smooth"),
            window_stat_step("stoch_rsi", "math.window_mean@1", "smooth_window")},
           "stoch_rsi"}},
       "Where the RSI sits between its lowest and highest of the last n values, from 0 to 100, averaged over the "
       "smoothing period. A flat RSI window is 50.",
       "The first value needs RSI period + stochastic period + smoothing - 1 prices.",
       "RSI 30 between a low of 20 and a high of 40 -> 50 before smoothing",
       std::pair{0.0, 100.0},
       true},
  };
}

}  // namespace

// Declared in the header, so the helpers above can call it before this definition. The ids must
// match the last arguments of the EMA steps in `macd_steps`.
std::vector<ParamSpec> macd_params() {
  return {whole_param("fast", "Fast period", 12), whole_param("slow", "Slow period", 26)};
}

std::vector<Step> macd_steps() {
  // With prices 1,2,3,4 and periods 2 and 3, the fast EMA is 1.5, 2.5, 3.5 from the second price
  // and the slow one 2, 3 from the third. The difference is first known at the third price, as 2.5
  // - 2 = 0.5. The difference must stay last, because the PPO replaces the final step.
  return {ema_step("fast", Source::input("series"), "fast"), ema_step("slow", Source::input("series"), "slow"),
          pair_step("macd", "math.subtract@1", Source::step("fast"), Source::step("slow"))};
}

std::vector<Definition> momentum_definitions() {
  std::vector<Definition> out;
  // The loop keeps the temporary table alive and takes each row by non-const reference, so its
  // strings and steps can be moved into the definition.
  for (IndicatorSpec& spec : momentum_specs()) out.push_back(indicator_definition(std::move(spec)));
  return out;
}

}  // namespace velmar::composition
