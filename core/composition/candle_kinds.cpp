/*
 * Builds the definitions of the blocks that produce or read candles: their ports, parameters,
 * units, preview bounds and help texts. A few blocks have a function of their own; the indicators
 * are rows of one table, which candle_indicator_definition turns into definitions of a common
 * form. No indicator is computed here: a definition's body only names the operation, so texts,
 * warm-ups and bounds must be kept in step with the kernels by hand. candle_definitions joins both
 * groups into one list, built anew on each call, with no shared mutable state.
 */
#include "composition/candle_kinds.hpp"

#include "composition/comparison_kinds.hpp"
#include "composition/definition_builders.hpp"
#include "composition/indicator_frame.hpp"
#include "composition/time_kinds.hpp"

namespace velmar::composition {

namespace {

// The group texts are constants so that indicators meant for one group carry exactly the same
// string. A second spelling in a single row would give that row a different group.
constexpr const char* kVolatility = "Volatility and statistics";
constexpr const char* kMomentum = "Momentum and oscillators";
constexpr const char* kTrend = "Trend";
constexpr const char* kVolume = "Volume";
// Holds for windows and averages that can use the very first candle: with p = 14 the first value
// is at index 13. Indicators that compare each candle with the one before it, such as +DI or MFI,
// need p + 1 candles and have their own text.
constexpr const char* kNeedsP = "The first value needs p candles.";
// A band is known only where both the EMA and the ATR are, so the slower one decides: with the
// defaults 20 and 10 the first value comes at the 20th candle.
constexpr const char* kKeltnerWarmup = "The first value needs as many candles as the longer of p and the ATR period.";

constexpr CandleOutput kPrice{CandleOutput::Kind::price};
constexpr CandleOutput kQuantity{CandleOutput::Kind::quantity};
// Without an argument the ratio has no bounds, as for NATR and CCI, which have no fixed upper
// limit. The bounds end up in the preview only; nothing here clamps a value to them.
constexpr CandleOutput ratio(std::optional<std::pair<double, double>> bounds = std::nullopt) {
  return {CandleOutput::Kind::ratio, bounds};
}

// Default and maximum vary by indicator, while the minimum and the step stay 1, so a period is a
// whole number and never 0. Rows that scan a window of p candles, such as Donchian, CCI and MFI,
// pass a maximum of 1,000; ATR and the Keltner EMA pass 100,000. The CCI kernel reads all p values
// again for each window, so its work grows with candles times p, and a higher maximum there costs
// time in proportion.
ParamSpec period(double default_value, double max) {
  return number_param("period", "Period", default_value, 1, max, 1);
}
// Uses the same key as period, "period", and differs only in its label, which tells it apart from
// the ADX smoothing beside it. ADX, +DI and -DI share it, so they start from the same default of
// 14.
ParamSpec di_period() { return number_param("period", "DI period", 14, 1, 100'000, 1); }
// Has a key of its own because the Keltner rows carry it next to "period", the length of their
// EMA.
ParamSpec atr_period() { return number_param("atr_period", "ATR period", 10, 1, 100'000, 1); }
ParamSpec factor() { return number_param("factor", "Factor", 3, 0.1, 20, 0.1); }
// The default of 1 averages a single %K, which leaves it unsmoothed. %K and %D both take this
// parameter, so their defaults agree.
ParamSpec k_smoothing() { return number_param("k_smoothing", "%K smoothing", 1, 1, 1'000, 1); }
// Counts the current candle, so the values move by displacement - 1: the default 26 takes the
// value from 25 candles earlier, and the minimum 1 moves nothing.
ParamSpec displacement() { return number_param("displacement", "Displacement", 26, 1, 1'000, 1); }
// Shared by the upper and the lower channel so that both have the same defaults and limits. The
// multiplier is at least 0.1 and carries no sign; the side comes from the operation. With EMA 100,
// ATR 2 and multiplier 2 the channels are 104 and 96.
std::vector<ParamSpec> keltner_params() {
  return {period(20, 100'000), number_param("multiplier", "ATR multiplier", 2, 0.1, 10, 0.1), atr_period()};
}

// One row for each indicator that needs nothing beyond the common form. The fields are given by
// position: output, parameters, kind, label, group, summary, warm-up, example, operation. Label,
// group, summary, warm-up and example are all texts, so two of them swapped would still compile
// and only show up in the help. A new indicator needs a row here and an operation that does what
// the row says.
std::vector<CandleIndicatorSpec> candle_indicator_specs() {
  // The warm-up texts add up the stages. Stochastic %D with 14, smoothing 3 and %D period 3 needs
  // 14 + 3 + 3 - 2 = 18 candles, since each further average reuses all but one of its inputs'
  // candles. Span A with base 26 and displacement 26 needs 26 + 25 = 51. MFI needs p + 1 because
  // its flows compare two typical prices and so begin at index 1. The bounds follow from the
  // formulas: %K lies between 0 and 100, while %R is the same position measured down from the
  // high, hence -100 to 0.
  return {
      {kPrice,
       {},
       "official.true_range@1",
       "True Range",
       kVolatility,
       "TR = max(high - low, |high - previous close|, |low - previous close|). The first candle, without a previous "
       "close, is its own range.",
       "None.",
       "High 12, low 10, previous close 9 -> 3",
       CandleOp::true_range},
      {kPrice,
       {period(14, 100'000)},
       "official.atr@1",
       "Average True Range",
       kVolatility,
       "ATR = Wilder's average (RMA) of the true range over p candles, seeded with their simple average, as "
       "TradingView's ta.atr.",
       kNeedsP,
       "True ranges 2,4,6 with p=3 -> 4, then (4*2 + next)/3",
       CandleOp::atr},
      {ratio(),
       {period(14, 100'000)},
       "official.natr@1",
       "Normalized ATR",
       kVolatility,
       "NATR = 100 * ATR / close: the average true range in percent of the price, comparable across markets.",
       kNeedsP,
       "ATR 2 at a close of 100 -> 2",
       CandleOp::natr},
      {kPrice,
       {period(20, 1'000)},
       "official.donchian_upper@1",
       "Donchian upper channel",
       kVolatility,
       "The highest high of the last p candles, the current one included.",
       kNeedsP,
       "Highs 5,7,6 with p=2 -> null,7,7",
       CandleOp::donchian_upper},
      {kPrice,
       {period(20, 1'000)},
       "official.donchian_lower@1",
       "Donchian lower channel",
       kVolatility,
       "The lowest low of the last p candles, the current one included.",
       kNeedsP,
       "Lows 3,1,2 with p=2 -> null,1,1",
       CandleOp::donchian_lower},
      {kPrice,
       {period(20, 1'000)},
       "official.donchian_middle@1",
       "Donchian middle channel",
       kVolatility,
       "(highest high + lowest low) / 2 over the last p candles.",
       kNeedsP,
       "Highest high 7, lowest low 1 -> 4",
       CandleOp::donchian_middle},
      {kPrice, keltner_params(), "official.keltner_upper@1", "Keltner upper channel", kVolatility,
       "Upper = EMA(close, p) + multiplier * ATR(ATR period), as TradingView's Keltner Channels with an ATR band.",
       kKeltnerWarmup, "EMA 100, ATR 2, multiplier 2 -> 104", CandleOp::keltner_upper},
      {kPrice, keltner_params(), "official.keltner_lower@1", "Keltner lower channel", kVolatility,
       "Lower = EMA(close, p) - multiplier * ATR(ATR period). The middle line is the EMA.", kKeltnerWarmup,
       "EMA 100, ATR 2, multiplier 2 -> 96", CandleOp::keltner_lower},
      {ratio(std::pair{0.0, 100.0}),
       {period(14, 1'000), k_smoothing()},
       "official.stochastic_k@1",
       "Stochastic %K",
       kMomentum,
       "%K = 100 * (close - lowest low) / (highest high - lowest low) over p candles, then a simple average over the "
       "smoothing. A flat window is 50. MetaTrader's slowing is the smoothing.",
       "The first value needs p + smoothing - 1 candles.",
       "Close 15 between a lowest low of 10 and a highest high of 20 -> 50",
       CandleOp::stochastic_k},
      {ratio(std::pair{0.0, 100.0}),
       {period(14, 1'000), k_smoothing(), number_param("d_period", "%D period", 3, 1, 1'000, 1)},
       "official.stochastic_d@1",
       "Stochastic %D",
       kMomentum,
       "%D = simple average of %K over the %D period, the signal line of the stochastic.",
       "The first value needs p + smoothing + %D period - 2 candles.",
       "%K 40, 50, 60 with a %D period of 3 -> 50",
       CandleOp::stochastic_d},
      {ratio(std::pair{-100.0, 0.0}),
       {period(14, 1'000)},
       "official.williams_r@1",
       "Williams %R",
       kMomentum,
       "%R = -100 * (highest high - close) / (highest high - lowest low) over p candles: 0 at the high, -100 at the "
       "low. A flat window is -50.",
       kNeedsP,
       "Close 18 between 10 and 20 -> -20",
       CandleOp::williams_r},
      {ratio(),
       {period(20, 1'000)},
       "official.cci@1",
       "Commodity Channel Index",
       kMomentum,
       "CCI = (typical price - SMA(typical price, p)) / (0.015 * mean absolute deviation), with typical price (high + "
       "low + close) / 3. Unknown when the window is flat.",
       kNeedsP,
       "Typical prices 1,2,3 with p=3 -> (3-2)/(0.015*2/3) = 100",
       CandleOp::cci},
      {kPrice,
       {number_param("fast", "Fast period", 5, 1, 100'000, 1), number_param("slow", "Slow period", 34, 1, 100'000, 1)},
       "official.awesome_oscillator@1",
       "Awesome Oscillator",
       kMomentum,
       "AO = SMA(median price, fast) - SMA(median price, slow), with median price (high + low) / 2.",
       "The first value needs as many candles as the slow period.",
       "Median prices rising by 1 with fast 1, slow 3 -> 1",
       CandleOp::awesome},
      {ratio(std::pair{0.0, 100.0}),
       {di_period(), number_param("adx_period", "ADX smoothing", 14, 1, 100'000, 1)},
       "official.adx@1",
       "Average Directional Index",
       kTrend,
       "Wilder's ADX, as TradingView's ta.dmi: +DM and -DM from the change in highs and lows, +DI and -DI their "
       "Wilder averages in percent of the average true range, DX = 100 * |+DI - -DI| / (+DI + -DI), and ADX the "
       "Wilder average of DX. Trend strength, not direction.",
       "The first value needs DI period + ADX smoothing candles.",
       "A steady uptrend -> +DI high, -DI 0, ADX rising toward 100",
       CandleOp::adx},
      {ratio(std::pair{0.0, 100.0}),
       {di_period()},
       "official.plus_di@1",
       "Plus Directional Indicator (+DI)",
       kTrend,
       "+DI = 100 * Wilder average of +DM / Wilder average of the true range. Upward movement.",
       "The first value needs p + 1 candles.",
       "Highs rising by 1 with a true range of 2 -> 50",
       CandleOp::plus_di},
      {ratio(std::pair{0.0, 100.0}),
       {di_period()},
       "official.minus_di@1",
       "Minus Directional Indicator (-DI)",
       kTrend,
       "-DI = 100 * Wilder average of -DM / Wilder average of the true range. Downward movement.",
       "The first value needs p + 1 candles.",
       "Lows falling by 1 with a true range of 2 -> 50",
       CandleOp::minus_di},
      {kPrice,
       {atr_period(), factor()},
       "official.supertrend@1",
       "Supertrend",
       kTrend,
       "A trailing line factor * ATR from the median price, below the price in an uptrend and above it in a "
       "downtrend. It only moves toward the price and flips when the close crosses it, as TradingView's "
       "ta.supertrend. At the start of the data or after a gap the bands start from their computed value.",
       "The first value needs the ATR period. The first known candle starts in a downtrend.",
       "With factor 3 and ATR 2 around a median of 100 -> 106 in a downtrend",
       CandleOp::supertrend},
      {kPrice,
       {number_param("start", "Start", 0.02, 0.001, 1, 0.001),
        number_param("increment", "Increment", 0.02, 0.001, 1, 0.001),
        number_param("maximum", "Maximum", 0.2, 0.001, 1, 0.001)},
       "official.parabolic_sar@1",
       "Parabolic SAR",
       kTrend,
       "Wilder's stop and reverse: a trailing stop that accelerates toward the price by the increment on each new "
       "extreme, up to the maximum, and flips side when the price touches it. The trend starts up when the second "
       "close is above the first, as TradingView's ta.sar.",
       "The first value needs 2 candles.",
       "A market rising from its second candle -> a stop below the lows that climbs toward the highs",
       CandleOp::parabolic_sar},
      {kPrice,
       {period(9, 1'000)},
       "official.ichimoku_conversion@1",
       "Ichimoku conversion line",
       kTrend,
       "Tenkan-sen = (highest high + lowest low) / 2 over the last p candles.",
       kNeedsP,
       "Highest high 12, lowest low 8 -> 10",
       CandleOp::ichimoku_conversion},
      {kPrice,
       {period(26, 1'000)},
       "official.ichimoku_base@1",
       "Ichimoku base line",
       kTrend,
       "Kijun-sen = (highest high + lowest low) / 2 over the last p candles.",
       kNeedsP,
       "Highest high 14, lowest low 6 -> 10",
       CandleOp::ichimoku_base},
      {kPrice,
       {number_param("conversion", "Conversion period", 9, 1, 1'000, 1),
        number_param("base", "Base period", 26, 1, 1'000, 1), displacement()},
       "official.ichimoku_span_a@1",
       "Ichimoku leading span A",
       kTrend,
       "Senkou span A = (conversion line + base line) / 2, computed displacement - 1 candles earlier: the value of "
       "the cloud drawn at the current candle, as TradingView plots it. The lagging span is left out because it "
       "would read later prices.",
       "The first value needs the base period + displacement - 1 candles.",
       "Conversion 10 and base 12, 25 candles ago -> 11",
       CandleOp::ichimoku_span_a},
      {kPrice,
       {period(52, 1'000), displacement()},
       "official.ichimoku_span_b@1",
       "Ichimoku leading span B",
       kTrend,
       "Senkou span B = (highest high + lowest low) / 2 over p candles, computed displacement - 1 candles earlier: "
       "the other edge of the cloud at the current candle.",
       "The first value needs p + displacement - 1 candles.",
       "Highest high 20 and lowest low 10, 25 candles ago -> 15",
       CandleOp::ichimoku_span_b},
      {kQuantity,
       {},
       "official.obv@1",
       "On Balance Volume",
       kVolume,
       "OBV adds the candle's volume when the close rises, subtracts it when the close falls and keeps it when the "
       "close is unchanged. It starts at 0 on the first candle, so its level depends on where the data starts, and "
       "its changes are what matter.",
       "None.",
       "Closes 10,11,10 with volumes 5,3,2 -> 0,3,1",
       CandleOp::obv},
      {kQuantity,
       {},
       "official.ad_line@1",
       "Accumulation/Distribution",
       kVolume,
       "A/D adds ((close - low) - (high - close)) / (high - low) * volume on each candle, 0 when high equals low. It "
       "starts with the first candle.",
       "None.",
       "High 12, low 10, close 12, volume 5 -> +5",
       CandleOp::ad_line},
      {ratio(std::pair{-1.0, 1.0}),
       {period(20, 1'000)},
       "official.cmf@1",
       "Chaikin Money Flow",
       kVolume,
       "CMF = sum of (money flow multiplier * volume) / sum of volume over p candles, from -1 to 1. Unknown when no "
       "volume traded.",
       kNeedsP,
       "Every close at its high -> 1",
       CandleOp::cmf},
      {ratio(std::pair{0.0, 100.0}),
       {period(14, 1'000)},
       "official.mfi@1",
       "Money Flow Index",
       kVolume,
       "MFI = 100 * positive flow / (positive + negative flow) over the last p candles, where flow is typical price * "
       "volume, positive when the typical price rose and negative when it fell. A window without flow is 50.",
       "The first value needs p + 1 candles.",
       "Positive flow 300, negative flow 100 -> 75",
       CandleOp::mfi},
      {kPrice,
       {},
       "official.vwap@1",
       "VWAP (daily)",
       kVolume,
       "Volume weighted average of the typical price since the start of the UTC day, restarting every day. On daily "
       "or longer candles it is the candle's typical price.",
       "None. Unknown until some volume trades in the day.",
       "Typical prices 10 and 20 with volumes 1 and 3 in one day -> 17.5",
       CandleOp::vwap},
      {kPrice,
       {period(20, 1'000)},
       "official.vwma@1",
       "Volume Weighted Moving Average",
       kVolume,
       "VWMA = sum(close * volume) / sum(volume) over p candles. Unknown when no volume traded.",
       kNeedsP,
       "Closes 10 and 20 with volumes 1 and 3, p=2 -> 17.5",
       CandleOp::vwma},
  };
}

// The input of every definition here except the candle source. Building it in one place keeps the
// port's name and shape the same for all of them.
PortContract candles_port() { return variable_port("candles", Shape::candles); }

// The only definition here without an input port: its candles come from the sampling operation,
// chosen by the two parameters below.
Definition candles_source() {
  Definition d = primitive_definition(
      "official.candles@1", "Candles", {}, Shape::candles, Body{Primitive(Operation::sample_candles)},
      "Whole candles: open, high, low and close in the quote currency, and volume in the base asset. Engine runs and "
      "backtests use the selected dataset's candles, and the canvas preview uses synthetic candles around the chosen "
      "sample, never a current quote.",
      "SAMPLE:ALPHA v1 -> 10 candles closing at 10,11,13,12,15,14,16,18,17,20 USD");
  // The unit speaks for the four prices of a candle. Volume has another unit, which the volume
  // definition sets on its own output.
  d.output.unit = UnitRule::price();
  d.category = "data";
  d.docs.warmup = "None. Every candle of the data is available.";
  // The timeframe list is asked for with its "run" entry and that entry is the default, so the two
  // arguments belong together.
  d.params = {
      ParamSpec{"instrument", "Sample instrument",
                ChoiceParam{"SAMPLE:ALPHA", {{"SAMPLE:ALPHA", "Sample Alpha"}, {"SAMPLE:BETA", "Sample Beta"}}}},
      timeframe_param_spec("run", true)};
  return d;
}

// The only definition here that takes candles and gives candles, so its output can feed any of the
// indicators in place of the original candles.
Definition candles_to_timeframe() {
  Definition d = primitive_definition(
      "official.candles_to_timeframe@1", "Candles to timeframe", {candles_port()}, Shape::candles,
      Body{Primitive(Operation::resample_candles)},
      "Groups complete candles into the chosen higher timeframe: the first open, the highest high, the lowest low, "
      "the last close and the summed volume. Candles start at UTC multiples of the timeframe.",
      "24 hourly candles of one UTC day -> one daily candle with the day's open, high, low, close and volume");
  // Grouping changes the number of candles, 24 hourly ones becoming one daily, so output and input
  // do not match position by position.
  d.output.alignment = "T";
  d.category = "timeframe";
  // For example, 30 hourly candles from midnight UTC give one daily candle, and the last 6 give
  // none. A half-filled candle would have a high, low, close and volume that still change as more
  // candles arrive.
  d.docs.warmup = "Only complete candles are produced. A partial first or last candle is left out, never estimated.";
  // No "run" entry here: the target has to be a definite timeframe.
  d.params = {timeframe_param_spec("1d", false)};
  return d;
}

Definition candle_field() {
  Definition d = primitive_definition(
      "official.candle_field@1", "Candle field", {candles_port()}, Shape::series, Body{Primitive(CandleOp::field)},
      "One price of each candle as a series: open, high, low, close, the median (high + low) / 2, the typical price "
      "(high + low + close) / 3 or the average of open, high, low and close.",
      "A candle with open 10, high 14, low 8, close 12 -> high 14, median 11, typical 34/3");
  // The first string is the default and must be the value of one of the options, not its label.
  // For the candle of the example, hl2 is (14 + 8) / 2 = 11, hlc3 is 34/3 and ohlc4 is (10 + 14 +
  // 8 + 12) / 4 = 11.
  d.params = {ParamSpec{"field", "Field",
                        ChoiceParam{"high", labelled_choices({{"open", "Open"},
                                                              {"high", "High"},
                                                              {"low", "Low"},
                                                              {"close", "Close"},
                                                              {"hl2", "Median price (H+L)/2"},
                                                              {"hlc3", "Typical price (H+L+C)/3"},
                                                              {"ohlc4", "Average price (O+H+L+C)/4"}})}}};
  return d;
}

Definition volume() {
  Definition d = primitive_definition(
      "official.volume@1", "Volume", {candles_port()}, Shape::series, Body{Primitive(CandleOp::volume)},
      "The traded volume of each candle, in the base asset.", "A candle that traded 2.5 BTC -> 2.5");
  // Replaces whatever unit the builder sets, since a traded amount is a quantity and not a price.
  d.output.unit = UnitRule::exact(Unit::quantity());
  return d;
}

Definition supertrend_up() {
  // Unlike primitive_definition, whose last two texts are summary and example, this builder takes
  // the warm-up between them. The order matters because all three are plain strings.
  Definition d = condition_definition(
      "official.supertrend_up@1", "Supertrend uptrend", {candles_port()}, Body{Primitive(CandleOp::supertrend_up)},
      "True while the Supertrend is below the price, that is in an uptrend, as TradingView's ta.supertrend.",
      "Unknown until the ATR is known. The first known candle starts in a downtrend.",
      "A close above the upper band turns it true");
  // The same two parameters as the Supertrend line, so with the defaults 10 and 3 the condition
  // describes the line drawn with its own defaults.
  d.params = {atr_period(), factor()};
  return d;
}

// Ratios and quantities have a fixed unit whatever the candles are quoted in. A price has none
// that could be named here, so it gets the unit variable "U".
UnitRule output_unit(CandleOutput::Kind kind) {
  switch (kind) {
    case CandleOutput::Kind::price:
      return UnitRule::variable("U");
    case CandleOutput::Kind::ratio:
      return UnitRule::exact(Unit::ratio());
    case CandleOutput::Kind::quantity:
      return UnitRule::exact(Unit::quantity());
  }
  // Reached only by a value that is none of the enumerators. The switch has no default case, so a
  // compiler with switch warnings on can point out a new kind that was not given a unit.
  return UnitRule::variable("U");
}

}  // namespace

// The default is not checked against the options: "run" is a valid default only when with_run is
// true. The list without "run" serves as a target for grouping and starts at 5m, because 1m is the
// shortest timeframe listed and nothing listed could be grouped into it.
ParamSpec timeframe_param_spec(std::string default_value, bool with_run) {
  std::vector<ChoiceOption> options =
      with_run ? choices_with_first(ChoiceOption{"run", "From run"}, {"1m", "5m", "15m", "30m", "1h", "4h", "1d"})
               : same_label_choices({"5m", "15m", "30m", "1h", "4h", "1d"});
  return ParamSpec{"timeframe", "Timeframe", ChoiceParam{std::move(default_value), std::move(options)}};
}

// Takes the row by value and moves its strings out, so a caller that passes a temporary or a moved
// row pays for no copies. Each member is moved once, and the output and operation are only read,
// so the output is still valid for the unit and for the preview at the end.
Definition candle_indicator_definition(CandleIndicatorSpec spec) {
  Definition d =
      primitive_definition(std::move(spec.kind), std::move(spec.label), {candles_port()}, Shape::series,
                           Body{Primitive(spec.operation)}, std::move(spec.summary), std::move(spec.example));
  d.output.unit = output_unit(spec.output.kind);
  d.category = "indicator";
  d.group = std::move(spec.group);
  d.params = std::move(spec.params);
  d.docs.warmup = std::move(spec.warmup);
  // Every indicator of the table gets this same text, so a new operation has to keep to it:
  // windows with a gap give unknown, and running state restarts after the gap. The running totals
  // do this by setting their total back to 0 at each missing candle.
  d.docs.missing =
      "A missing candle makes every window that contains it unknown, and averages, running totals and trailing stops "
      "start again after it. Nothing is filled in and no later candle is read.";
  // Bounds left empty by the row stay empty here, as for prices, quantities and unbounded ratios.
  d.preview = PreviewSpec{"series", spec.output.bounds};
  return d;
}

// The definitions with their own functions come first, then the table's in row order, so moving a
// row changes the order of the result.
std::vector<Definition> candle_definitions() {
  std::vector<Definition> out = {candles_source(), candles_to_timeframe(), candle_field(), volume(), supertrend_up()};
  // The loop keeps the returned vector alive until it ends, and nobody else holds it, so its rows
  // can be moved from.
  for (CandleIndicatorSpec& spec : candle_indicator_specs()) {
    out.push_back(candle_indicator_definition(std::move(spec)));
  }
  return out;
}

}  // namespace velmar::composition
