/*
 * Declares a set of primitive math kinds as a table, one row per kind, and turns the rows into
 * definitions in table order. A row joins the public id to the Operation that computes it, its
 * input ports, its texts and a tag for its parameter. params_of expands the tag into parameter
 * specs when the definition is built. Compositions refer to these kinds by id string, as
 * volatility_kinds.cpp does with "math.scale@1", so changing an id here also means changing the
 * steps that name it.
 */
#include "composition/window_math_kinds.hpp"

#include <string>
#include <utility>

#include "composition/definition_builders.hpp"
#include "composition/indicator_frame.hpp"

namespace velmar::composition {

namespace {

using Ports = std::vector<std::pair<std::string, Shape>>;

// Says which parameter list a row gets, so that the table holds a tag instead of building specs
// itself. A new tag also needs a case in params_of, or its kinds would end up with no parameters.
enum class ParamRef : std::uint8_t { none, period, capped_period, factor };

// Rows are filled by position, so the field order here has to match the table. The text pointers
// refer to string literals, which live as long as the program.
struct MathKindRow {
  const char* kind;
  const char* label;
  Ports inputs;
  bool ratio_output;
  ParamRef param;
  Operation operation;
  const char* summary;
  const char* example;
};

// Gives zero or one parameter. `factor` comes from the caller, which builds it once, and is copied
// only for the row that asks for it.
std::vector<ParamSpec> params_of(ParamRef ref, const ParamSpec& factor) {
  switch (ref) {
    case ParamRef::none:
      return {};
    case ParamRef::period:
      return {period_param_spec()};
    case ParamRef::capped_period:
      // Default 3, from 1 to 1,000 in steps of 1. A period of 1 gives the weighted mean a single
      // weight 1/1, so it returns the value itself.
      return {number_param("period", "Period", 3, 1, 1'000, 1)};
    case ParamRef::factor:
      return {factor};
  }
  // Reached only by a value outside the enumerators, since each of the four cases returns.
  return {};
}

// Worked rows: the exponential mean of 1,2,3,4,5 with p=3 seeds at 2, then takes half of each
// distance, 2+(4-2)/2 = 3 and 3+(5-3)/2 = 4. The weighted mean of 1,2,4 with p=2 ends at
// (1*2+2*4)/3 = 10/3. The regression line through 1,2,4 has mean 7/3 and slope 3/2, so one candle
// past the middle it is at 7/3+3/2 = 23/6.
std::vector<MathKindRow> math_kind_rows() {
  const Ports series = {{"series", Shape::series}};
  // Which side is which matters for division and percent change: `right` is the divisor or the
  // base.
  const Ports pair = {{"left", Shape::series}, {"right", Shape::series}};
  const Ports range = {{"value", Shape::series}, {"low", Shape::series}, {"high", Shape::series}};
  // Kinds on this port declare no period, because the windows arrive already cut; in a composition
  // the length is set on the step that makes them.
  const Ports window = {{"window", Shape::windows}};
  return {
      {"math.exponential_mean@1", "Exponential mean", series, false, ParamRef::period, Operation::exponential_mean,
       "Seed with the mean of the first p observations, then ema(t) = ema(t-1) + 2/(p+1) * (value(t) - ema(t-1)).",
       "[1,2,3,4,5], p=3 -> null,null,2,3,4"},
      {"math.weighted_mean@1", "Weighted mean", series, false, ParamRef::capped_period, Operation::weighted_mean,
       "sum(k * value(t-p+k), k=1..p) / (p(p+1)/2): the newest observation weighs p.", "[1,2,4], p=2 -> null,5/3,10/3"},
      {"math.lag@1", "Value candles ago", series, false, ParamRef::period, Operation::lag, "lag(t) = value(t-p).",
       "[1,2,3], p=1 -> null,1,2"},
      {"math.scale@1", "Multiply by a factor", series, false, ParamRef::factor, Operation::scale, "value(t) * factor.",
       "[1,2], factor 2 -> 2,4"},
      {"math.abs@1", "Absolute value", series, false, ParamRef::none, Operation::abs, "|value(t)|.", "[-2,3] -> 2,3"},
      {"math.add@1", "Add aligned series", pair, false, ParamRef::none, Operation::add,
       "left(t) + right(t), with the same unit and alignment.", "[1,2] + [3,4] -> 4,6"},
      {"math.divide@1", "Divide aligned series", pair, true, ParamRef::none, Operation::divide,
       "left(t) / right(t). Unknown when right(t) is 0.", "[1,4] / [2,0] -> 0.5,null"},
      {"math.percent_change@1", "Percent change", pair, true, ParamRef::none, Operation::percent_change,
       "100 * (left(t) / right(t) - 1). Unknown when right(t) is 0.", "[110,90] against [100,100] -> 10,-10"},
      {"math.balance@1", "Balance of two magnitudes", pair, true, ParamRef::none, Operation::balance,
       "100 * (left - right) / (left + right). Both 0 gives 0.", "left 3, right 1 -> 50"},
      {"math.range_position@1", "Position in a range", range, true, ParamRef::none, Operation::range_position,
       "(value - low) / (high - low): 0 at the low, 1 at the high. A flat range gives 0.5.",
       "value 15, low 10, high 20 -> 0.5"},
      {"math.log_return@1", "Logarithmic return", series, true, ParamRef::none, Operation::log_return,
       "ln(value(t) / value(t-1)). Unknown unless both are positive.", "[100,110] -> null,0.0953101798"},
      {"math.annualize_volatility@1", "Annualize volatility", series, true, ParamRef::none,
       Operation::annualize_volatility,
       "value * sqrt(candles per 365-day year) * 100, from the candle interval of the series.",
       "0.01 per day -> 19.1049731745"},
      {"math.window_stdev@1", "Window standard deviation", window, false, ParamRef::none, Operation::window_stdev,
       "Population standard deviation of each full trailing window.",
       "[2,4,4,4,5,5,7,9], p=8 -> 2 at the last observation"},
      {"math.window_max@1", "Window maximum", window, false, ParamRef::none, Operation::window_max,
       "Largest observation of each full trailing window.", "[1,3,2], p=2 -> null,3,3"},
      {"math.window_min@1", "Window minimum", window, false, ParamRef::none, Operation::window_min,
       "Smallest observation of each full trailing window.", "[1,3,2], p=2 -> null,1,2"},
      {"math.window_linreg_end@1", "Window regression value", window, false, ParamRef::none,
       Operation::window_linreg_end, "Least squares line through each full window, evaluated at its last observation.",
       "[1,2,4], p=3 -> 23/6 at the last observation"},
      {"math.window_linreg_slope@1", "Window regression slope", window, false, ParamRef::none,
       Operation::window_linreg_slope, "Slope per candle of the least squares line through each full window.",
       "[1,2,4], p=3 -> 1.5 at the last observation"},
  };
}

}  // namespace

std::vector<Definition> window_math_definitions() {
  // The default 1 leaves values unchanged. The range also has to hold what compositions bind to
  // it: the Bollinger `deviations`, 0.1 to 10 in steps of 0.1, fits both its limits and its step.
  const ParamSpec factor = number_param("factor", "Factor", 1, -1'000'000, 1'000'000, 0.000001);
  std::vector<Definition> out;
  for (const MathKindRow& row : math_kind_rows()) {
    out.push_back(primitive_definition_with_ports(row.kind, row.label, row.inputs, Primitive(row.operation),
                                                  row.summary, row.example, params_of(row.param, factor),
                                                  row.ratio_output));
  }
  return out;
}

}  // namespace velmar::composition
