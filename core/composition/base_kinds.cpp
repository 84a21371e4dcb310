/*
 * Describes the base and timeframe kinds as data; no series is calculated here. Small builders fix
 * the shapes and port ids, then each kind overrides the defaults that do not fit it. Leaf kinds
 * carry a primitive that names an operation, while price difference, SMA and RSI carry steps that
 * refer to other kinds by id and to earlier steps by name. RSI nests price difference in this way,
 * so changing a leaf's port id or parameter also affects the composites that use it.
 */
#include "composition/base_kinds.hpp"

#include "composition/definition_builders.hpp"

namespace velmar::composition {

namespace {

// Used for the price series only. The target timeframes of to_timeframe are a separate list, so an
// addition here does not reach them.
const std::vector<std::string> kTimeframeTexts = {"1m", "5m", "15m", "30m", "1h", "4h", "1d"};

// The input id is part of the contract: the operation looks its input up by that name, as do the
// steps of a composite. Most one-input kinds use the default.
Definition unary(std::string id, std::string label, Shape input, Shape output, Operation op, std::string summary,
                 std::string example, std::string input_id = "series") {
  return primitive_definition(std::move(id), std::move(label), {variable_port(std::move(input_id), input)}, output,
                              Body{Primitive(op)}, std::move(summary), std::move(example));
}

// Reductions read a port called "window" and fail with "missing_input" when it is absent. They
// declare no period, because the window value carries its own.
Definition window_reduction(std::string id, std::string label, Operation op, std::string summary, std::string example) {
  return unary(std::move(id), std::move(label), Shape::windows, Shape::series, op, std::move(summary),
               std::move(example), "window");
}

// The caller names the ports, since RSI reads "gain" and "loss" where subtraction reads "left" and
// "right".
Definition binary(std::string id, std::string label, std::string left, std::string right, Operation op,
                  std::string summary, std::string example) {
  return primitive_definition(
      std::move(id), std::move(label),
      {variable_port(std::move(left), Shape::series), variable_port(std::move(right), Shape::series)}, Shape::series,
      Body{Primitive(op)}, std::move(summary), std::move(example));
}

// The body is a list of steps instead of a primitive, despite the builder used. `output` has to be
// the id of one of the steps, whose result becomes the result of the whole; "series" is the single
// outside input.
Definition composite(std::string id, std::string label, std::vector<Step> steps, std::string output,
                     std::string summary, std::string example) {
  return primitive_definition(std::move(id), std::move(label), {variable_port("series", Shape::series)}, Shape::series,
                              Body{Composition{std::move(steps), std::move(output)}}, std::move(summary),
                              std::move(example));
}

Definition window_kind() {
  Definition d = unary("math.window@1", "Trailing window", Shape::series, Shape::windows, Operation::window,
                       "Window(t,p) = observations t-p+1 through t. A view of one series, without copied window "
                       "arrays.",
                       "[1,2,3], p=2 -> unavailable, [1,2], [2,3]");
  // The period is declared here and travels on inside the window value, so first, last and mean
  // cannot disagree about it.
  d.params = {period_param_spec()};
  return d;
}

Definition price_series_kind() {
  Definition d = primitive_definition(
      "official.price_series@1", "Price Series", {}, Shape::series, Body{Primitive(Operation::sample_price)},
      "Closing prices. Engine runs and backtests use the selected dataset's closes, and the canvas preview uses the "
      "chosen synthetic sample, never a current quote.",
      "SAMPLE:ALPHA v1 -> 10,11,13,12,15,14,16,18,17,20 USD");
  d.category = "data";
  // With no inputs, nothing could bind the default unit variable, so the unit is stated outright.
  d.output.unit = UnitRule::price();
  // "run" is the default timeframe and is not among the fixed texts, so it is put in front of them
  // to make the default a valid choice.
  d.params = {
      ParamSpec{"instrument", "Sample instrument",
                ChoiceParam{"SAMPLE:ALPHA", {{"SAMPLE:ALPHA", "Sample Alpha"}, {"SAMPLE:BETA", "Sample Beta"}}}},
      ParamSpec{"timeframe", "Timeframe",
                ChoiceParam{"run", choices_with_first(ChoiceOption{"run", "From run"}, kTimeframeTexts)}},
  };
  return d;
}

// A window of two holds the previous and the current price as its first and last observation. For
// 10, 11 the difference is 11 - 10 = 1. The first position has no full window, and a gap in either
// place leaves the window incomplete, so both give null.
Definition price_difference_kind() {
  return composite("official.price_difference@1", "Price Difference",
                   {
                       composite_step("window", "math.window@1", {{"series", Source::input("series")}},
                                      {{"period", Binding::literal(2)}}),
                       composite_step("previous", "math.window_first@1", {{"window", Source::step("window")}}, {}),
                       composite_step("current", "math.window_last@1", {{"window", Source::step("window")}}, {}),
                       composite_step("difference", "math.subtract@1",
                                      {{"left", Source::step("current")}, {"right", Source::step("previous")}}, {}),
                   },
                   "difference",
                   "Difference(t) = price(t) - price(t-1). Output retains input units. First observation is null.",
                   "10,11,13,12 -> null,1,2,-1");
}

// Only the window step binds the period; the mean divides by the period it finds in the window.
// With p=3 the third position gives (10+11+13)/3 = 34/3 and the fourth (11+13+12)/3 = 12.
Definition sma_kind() {
  Definition d =
      composite("official.sma@1", "Simple Moving Average",
                {
                    composite_step("window", "math.window@1", {{"series", Source::input("series")}},
                                   {{"period", Binding::parameter("period")}}),
                    composite_step("mean", "math.window_mean@1", {{"window", Source::step("window")}}, {}),
                },
                "mean", "SMA(t,p) = sum(price(t-p+1)..price(t)) / p. Positive integral period, full windows only.",
                "10,11,13,12 with p=3 -> null,null,34/3,12");
  d.category = "indicator";
  d.group = "Moving averages";
  d.params = {period_param_spec()};
  return d;
}

// Takes a series and not windows, because after the seed each mean builds on the one before. For
// p=3 the values 1, 1, 0 seed 2/3, then 2/3 * 2/3 + 2/3 = 10/9. After a gap, p known values in a
// row are needed again before there is a result.
Definition wilder_mean_kind() {
  Definition d = unary("math.wilder_mean@1", "Wilder smoothing", Shape::series, Shape::series, Operation::wilder_mean,
                       "Seed with the arithmetic mean of p consecutive finite observations, then mean(t) = "
                       "mean(t-1)*(p-1)/p + value(t)/p. Missing observations reset the seed.",
                       "[1,1,0,2,1], p=3 -> null,null,2/3,10/9,29/27");
  d.params = {period_param_spec()};
  return d;
}

Definition rsi_from_averages_kind() {
  Definition d = binary("math.rsi_from_averages@1", "RSI from smoothed gains and losses", "gain", "loss",
                        Operation::rsi_from_averages,
                        "100 * gain / (gain + loss), from nonnegative aligned averages only. Both zero -> 50, loss "
                        "zero -> 100, gain zero -> 0. Stable scaling avoids overflow.",
                        "gain=2/3, loss=1/3 -> 66.6666666667");
  // Gain and loss share a unit that cancels in the quotient. Left at the default, the output would
  // claim the unit of the prices. For 2/3 and 1/3 the result is 100 * (2/3) / 1, about 66.67.
  d.output.unit = UnitRule::exact(Unit::ratio());
  return d;
}

// For p=3 and prices 1, 2, 3, 2 the changes are 1, 1, -1, so the gains are 1, 1, 0 and the losses
// 0, 0, 1. Their means, 2/3 and 1/3, give 66.67 at the fourth price. The first change is null,
// which is why p+1 prices are needed.
Definition rsi_kind() {
  // Both averages must run over the same period, or gain and loss would not be comparable. The
  // lambda gives each step its own copy of the same binding.
  auto period = [] { return std::vector<std::pair<std::string, Binding>>{{"period", Binding::parameter("period")}}; };
  Definition d = composite(
      "official.rsi@1", "Relative Strength Index",
      {
          composite_step("changes", "official.price_difference@1", {{"series", Source::input("series")}}, {}),
          composite_step("gains", "math.positive_part@1", {{"series", Source::step("changes")}}, {}),
          composite_step("losses", "math.negative_magnitude@1", {{"series", Source::step("changes")}}, {}),
          composite_step("average_gain", "math.wilder_mean@1", {{"series", Source::step("gains")}}, period()),
          composite_step("average_loss", "math.wilder_mean@1", {{"series", Source::step("losses")}}, period()),
          composite_step("rsi", "math.rsi_from_averages@1",
                         {{"gain", Source::step("average_gain")}, {"loss", Source::step("average_loss")}}, {}),
      },
      "rsi",
      "Wilder RSI: split consecutive price differences into gains/losses, seed their p-observation means, apply "
      "Wilder smoothing and scale relative strength to 0\u2013100. First output needs p+1 prices. A flat window is 50 "
      "and gaps reset smoothing.",
      "Prices [1,2,3,2,4,5], p=3 -> null,null,null,66.6666666667,83.3333333333,87.8787878788");
  d.category = "indicator";
  d.group = "Momentum and oscillators";
  d.params = {period_param_spec()};
  // The composite states its unit itself, matching its last step, since its own default would
  // repeat the unit of the input.
  d.output.unit = UnitRule::exact(Unit::ratio());
  // RSI cannot leave 0 to 100, so the preview gets these fixed bounds.
  d.preview = PreviewSpec{"series", std::pair{0.0, 100.0}};
  return d;
}

Definition timeframe_kind(std::string id, std::string label, Operation op, std::string summary, std::string example,
                          std::string warmup) {
  Definition d =
      unary(std::move(id), std::move(label), Shape::series, Shape::series, op, std::move(summary), std::move(example));
  d.category = "timeframe";
  // The input stays on alignment A. A different variable on the output lets the result sit on
  // other candles than its input, which a change of timeframe requires.
  d.output.alignment = "T";
  d.docs.warmup = std::move(warmup);
  return d;
}

Definition to_timeframe_kind() {
  Definition d = timeframe_kind(
      "official.to_timeframe@1", "To timeframe", Operation::resample,
      "Groups complete candles of the input into the chosen higher timeframe. Each new candle takes the value at its "
      "last input candle, so a 1d candle of closes is the day's close. Candles start at UTC multiples of the "
      "timeframe.",
      "1h closes from 00:00 to 23:00 -> one 1d value, the 23:00 close",
      "Only complete candles are produced. A partial first or last candle is left out, never estimated.");
  // "1m" is not offered: it is the lowest timeframe in use here, so no input could be grouped into
  // it.
  d.params = {ParamSpec{"timeframe", "Timeframe",
                        ChoiceParam{"1d", same_label_choices({"5m", "15m", "30m", "1h", "4h", "1d"})}}};
  return d;
}

// Needs no parameter, because the target is the timeframe of the run. Waiting for the higher
// candle to close keeps future data out: an hourly candle on Tuesday sees Monday's close, not
// Tuesday's.
Definition back_to_run_timeframe_kind() {
  return timeframe_kind(
      "official.back_to_run_timeframe@1", "Back to run timeframe", Operation::align_to_run,
      "At each candle of the run timeframe, the last higher-timeframe value whose candle has already closed. A 1d "
      "value becomes available at the run candle that closes at midnight UTC, never earlier.",
      "1d close of Monday -> every 1h candle of Tuesday",
      "Run candles before the first closed higher-timeframe candle have no value.");
}

}  // namespace

// Each composite comes after the kinds its steps name: window, first, last and subtract before
// price difference, and that before RSI. Keep to this when adding a kind; the tests compare the
// exact order.
std::vector<Definition> base_definitions() {
  return {
      window_kind(),
      window_reduction("math.window_first@1", "First in full window", Operation::window_first,
                       "First observation in each complete, non-null trailing window.", "[1,2,3], p=2 -> null, 1, 2"),
      window_reduction("math.window_last@1", "Last in full window", Operation::window_last,
                       "Last observation in each complete, non-null trailing window.", "[1,2,3], p=2 -> null, 2, 3"),
      binary("math.subtract@1", "Subtract aligned series", "left", "right", Operation::subtract,
             "left(t) - right(t). Both units and the complete market/time alignment must unify.",
             "[2,3] - [1,2] = [1,1]"),
      window_reduction("math.window_mean@1", "Arithmetic window mean", Operation::window_mean,
                       "sum(Window(t,p)) / p. Missing values are strict and observations are not time-weighted.",
                       "[1,2,3,4], p=3 -> null, null, 2, 3"),
      price_series_kind(),
      price_difference_kind(),
      sma_kind(),
      unary("math.positive_part@1", "Positive changes", Shape::series, Shape::series, Operation::positive_part,
            "gain(t) = max(change(t), 0). Null changes remain null.", "[-2,0,3] -> [0,0,3]"),
      unary("math.negative_magnitude@1", "Loss magnitudes", Shape::series, Shape::series, Operation::negative_magnitude,
            "loss(t) = max(-change(t), 0). Null changes remain null.", "[-2,0,3] -> [2,0,0]"),
      wilder_mean_kind(),
      rsi_from_averages_kind(),
      rsi_kind(),
  };
}

std::vector<Definition> timeframe_definitions() { return {to_timeframe_kind(), back_to_run_timeframe_kind()}; }

}  // namespace velmar::composition
