/*
 * Turns the nodes of a strategy graph into short readable labels such as "EMA(20) of RSI(14)".
 * node_label tries the user's tag, then a condition phrase, then a series label, and finally the
 * kind with its params. Series labels come from a table or from SeriesLabeler::plain, and both
 * follow the connected inputs back through series_label with a growing depth. Condition phrases
 * fill templates whose inputs start again at depth 0. An empty optional means that no label could
 * be made, and the caller then gives up, leaves the part out or tries the next form.
 */
#include "editor/condition_labels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "composition/world_series.hpp"
#include "editor/node_catalog.hpp"
#include "support/json.hpp"
#include "support/number_format.hpp"
#include "support/text.hpp"

namespace velmar::editor {
namespace {

using support::Json;
using Text = std::optional<std::string>;

// A node at depth 0 to 3 may still ask for its inputs; one at depth 4 is labelled without them. A
// chain of moving averages thus shows at most five names, and a loop made of series inputs comes
// to an end.
constexpr int kMaxInputDepth = 3;
// Marks a label that carries a timeframe. The text written for "official.candles_to_timeframe@1"
// must begin with exactly this, because other labels test for it and cut it off to get the
// timeframe.
constexpr std::string_view kCandlesOn = "Candles on ";

// A param read into a label: its value text, else `fallback`; no fallback means it must be present.
struct ParamArg {
  std::string_view id;
  // With "20", a missing period still gives "EMA(20)". With nullopt, as for RSI and SMA, a missing
  // period means no label from the template at all.
  std::optional<std::string_view> fallback;
};

// Tells which input port is named after the label: `series` can add " of RSI(14)", `candles` can
// add " on 4h".
enum class Source : std::uint8_t { series, candles };

// One templated series label: "{}" placeholders filled with param texts, then its source added.
struct SeriesTemplate {
  // Compared as a whole, version suffix included, so another version of a kind needs a row of its
  // own.
  std::string_view kind;
  std::string_view text;
  // In the order of the placeholders in `text`. There should be one for each "{}": a surplus
  // placeholder would stay visible in the label and a surplus param would be dropped.
  std::vector<ParamArg> params;
  Source source;
};

// The table is built on the first call and kept, so references to its rows stay valid. Rows with
// no params, such as OBV, use their text unchanged.
const std::vector<SeriesTemplate>& series_templates() {
  using enum Source;
  static const std::vector<SeriesTemplate> table = {
      {"official.ema@1", "EMA({})", {{"period", "20"}}, series},
      {"official.wma@1", "WMA({})", {{"period", "20"}}, series},
      {"official.hma@1", "HMA({})", {{"period", "20"}}, series},
      {"official.dema@1", "DEMA({})", {{"period", "20"}}, series},
      {"official.tema@1", "TEMA({})", {{"period", "20"}}, series},
      {"official.trima@1", "TRIMA({})", {{"period", "20"}}, series},
      {"official.smma@1", "SMMA({})", {{"period", "14"}}, series},
      {"official.roc@1", "ROC({})", {{"period", "10"}}, series},
      {"official.cmo@1", "CMO({})", {{"period", "14"}}, series},
      {"official.trix@1", "TRIX({})", {{"period", "15"}}, series},
      {"official.momentum@1", "Momentum({})", {{"period", "10"}}, series},
      {"official.stdev@1", "StdDev({})", {{"period", "20"}}, series},
      {"official.zscore@1", "Z-score({})", {{"period", "20"}}, series},
      {"official.lowest@1", "Lowest({})", {{"period", "20"}}, series},
      {"official.highest@1", "Highest({})", {{"period", "20"}}, series},
      {"official.linreg@1", "LinReg({})", {{"period", "20"}}, series},
      {"official.linreg_slope@1", "LinReg slope({})", {{"period", "20"}}, series},
      {"official.historical_volatility@1", "HV({})", {{"period", "20"}}, series},
      {"official.rsi@1", "RSI({})", {{"period", std::nullopt}}, series},
      {"official.sma@1", "SMA({})", {{"period", std::nullopt}}, series},
      {"official.ppo@1", "PPO({},{})", {{"fast", "12"}, {"slow", "26"}}, series},
      {"official.macd@1", "MACD({},{})", {{"fast", "12"}, {"slow", "26"}}, series},
      {"official.macd_signal@1", "MACD signal({},{},{})", {{"fast", "12"}, {"slow", "26"}, {"signal", "9"}}, series},
      {"official.macd_histogram@1", "MACD histogram({},{},{})", {{"fast", "12"}, {"slow", "26"}, {"signal", "9"}},
       series},
      {"official.tsi@1", "TSI({},{})", {{"long", "25"}, {"short", "13"}}, series},
      {"official.kama@1", "KAMA({},{},{})", {{"period", "10"}, {"fast", "2"}, {"slow", "30"}}, series},
      {"official.coppock@1", "Coppock({},{},{})", {{"long", "14"}, {"short", "11"}, {"smoothing", "10"}}, series},
      {"official.stoch_rsi@1", "Stoch RSI({},{},{})", {{"rsi_period", "14"}, {"stoch_period", "14"}, {"smooth", "3"}},
       series},
      {"official.bollinger_upper@1", "BB upper({},{})", {{"period", "20"}, {"deviations", "2"}}, series},
      {"official.bollinger_lower@1", "BB lower({},{})", {{"period", "20"}, {"deviations", "2"}}, series},
      {"official.bollinger_percent_b@1", "BB %B({},{})", {{"period", "20"}, {"deviations", "2"}}, series},
      {"official.bollinger_bandwidth@1", "BB width({},{})", {{"period", "20"}, {"deviations", "2"}}, series},
      {"official.atr@1", "ATR({})", {{"period", "14"}}, candles},
      {"official.natr@1", "NATR({})", {{"period", "14"}}, candles},
      {"official.cci@1", "CCI({})", {{"period", "20"}}, candles},
      {"official.adx@1", "ADX({},{})", {{"period", "14"}, {"adx_period", "14"}}, candles},
      {"official.plus_di@1", "+DI({})", {{"period", "14"}}, candles},
      {"official.minus_di@1", "-DI({})", {{"period", "14"}}, candles},
      {"official.williams_r@1", "Williams %R({})", {{"period", "14"}}, candles},
      {"official.mfi@1", "MFI({})", {{"period", "14"}}, candles},
      {"official.cmf@1", "CMF({})", {{"period", "20"}}, candles},
      {"official.vwma@1", "VWMA({})", {{"period", "20"}}, candles},
      {"official.stochastic_k@1", "Stoch %K({},{})", {{"period", "14"}, {"k_smoothing", "1"}}, candles},
      {"official.stochastic_d@1", "Stoch %D({},{},{})", {{"period", "14"}, {"k_smoothing", "1"}, {"d_period", "3"}},
       candles},
      {"official.supertrend@1", "Supertrend({},{})", {{"atr_period", "10"}, {"factor", "3"}}, candles},
      {"official.keltner_upper@1", "Keltner upper({},{},{})",
       {{"period", "20"}, {"multiplier", "2"}, {"atr_period", "10"}}, candles},
      {"official.keltner_lower@1", "Keltner lower({},{},{})",
       {{"period", "20"}, {"multiplier", "2"}, {"atr_period", "10"}}, candles},
      {"official.parabolic_sar@1", "PSAR({},{},{})", {{"start", "0.02"}, {"increment", "0.02"}, {"maximum", "0.2"}},
       candles},
      {"official.donchian_upper@1", "Donchian upper({})", {{"period", "20"}}, candles},
      {"official.donchian_lower@1", "Donchian lower({})", {{"period", "20"}}, candles},
      {"official.donchian_middle@1", "Donchian middle({})", {{"period", "20"}}, candles},
      {"official.ichimoku_conversion@1", "Ichimoku conversion({})", {{"period", "9"}}, candles},
      {"official.ichimoku_base@1", "Ichimoku base({})", {{"period", "26"}}, candles},
      {"official.ichimoku_span_a@1", "Ichimoku span A({},{},{})",
       {{"conversion", "9"}, {"base", "26"}, {"displacement", "26"}}, candles},
      {"official.ichimoku_span_b@1", "Ichimoku span B({},{})", {{"period", "52"}, {"displacement", "26"}}, candles},
      {"official.awesome_oscillator@1", "AO({},{})", {{"fast", "5"}, {"slow", "34"}}, candles},
      {"official.obv@1", "OBV", {}, candles},
      {"official.vwap@1", "VWAP", {}, candles},
      {"official.volume@1", "Volume", {}, candles},
      {"official.ad_line@1", "A/D", {}, candles},
      {"official.true_range@1", "True range", {}, candles},
  };
  return table;
}

// Names of a choice param's values; any other value takes the last name.
struct ChoiceNames {
  std::string_view param;
  // Stands in for a param that is absent or has no text, and is then looked up in `names` like a
  // given value.
  std::string_view fallback_value;
  std::vector<std::pair<std::string_view, std::string_view>> names;
  // The label for a value that is present but not listed, so a new value would silently get this
  // name until it is added to `names`.
  std::string_view otherwise;
};

// No "field" param gives "High" through the fallback value, "hl2" gives "Median price", and a
// value outside the list gives "Average price".
const ChoiceNames kCandleFields{"field",
                                "high",
                                {{"open", "Open"},
                                 {"high", "High"},
                                 {"low", "Low"},
                                 {"close", "Close"},
                                 {"hl2", "Median price"},
                                 {"hlc3", "Typical price"}},
                                "Average price"};
// No "part" param gives "Hour"; a value outside the list gives "Month".
const ChoiceNames kCandleTimeParts{"part",
                                   "hour",
                                   {{"hour", "Hour"},
                                    {"minute", "Minute"},
                                    {"day_of_week", "Day of the week"},
                                    {"day_of_month", "Day of the month"},
                                    {"minute_of_day", "Minute of the day"}},
                                   "Month"};

// A connected condition input: its series label (depth 0), a param text, the operator sign or the level.
struct PhraseArg {
  enum class From : std::uint8_t { input, param, sign, level, time_window };
  From from;
  // The meaning depends on `from`: a port name for `input`, a param id for `param`, and the
  // default start hour for `time_window`. `sign` and `level` leave it empty because they read
  // fixed params.
  std::string_view id;
  // The text used when a `param` is missing, or the default end hour for `time_window`. Both hours
  // must be written as digits, since they go through std::stoi, which throws on anything else.
  std::string_view fallback;
};

// Works like SeriesTemplate, but each argument can come from a different place, and no source is
// added after the text.
struct PhraseTemplate {
  std::string_view kind;
  std::string_view text;
  std::vector<PhraseArg> args;
};

// The arguments follow the order of the placeholders. The row for "official.time_between@1" has
// one placeholder for the whole window, so without params it reads "Time from 08:00 to 17:00".
const std::vector<PhraseTemplate>& phrase_templates() {
  using enum PhraseArg::From;
  static const std::vector<PhraseTemplate> table = {
      {"official.rising@1", "{} rising for {} candles", {{input, "series", ""}, {param, "period", "3"}}},
      {"official.falling@1", "{} falling for {} candles", {{input, "series", ""}, {param, "period", "3"}}},
      {"official.compare@1", "{} {} {}", {{input, "left", ""}, {sign, "", ""}, {input, "right", ""}}},
      {"official.compare_level@1", "{} {} {}", {{input, "series", ""}, {sign, "", ""}, {level, "", ""}}},
      {"official.cross_above@1", "{} crosses above {}", {{input, "left", ""}, {input, "right", ""}}},
      {"official.cross_below@1", "{} crosses below {}", {{input, "left", ""}, {input, "right", ""}}},
      {"official.cross_above_level@1", "{} crosses above {}", {{input, "series", ""}, {level, "", ""}}},
      {"official.cross_below_level@1", "{} crosses below {}", {{input, "series", ""}, {level, "", ""}}},
      {"official.time_between@1", "Time from {}", {{time_window, "8", "17"}}},
      {"official.supertrend_up@1", "Supertrend({},{}) uptrend", {{param, "atr_period", "10"}, {param, "factor", "3"}}},
  };
  return table;
}

// The template with each "{}" replaced by the next argument.
std::string fill(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "PPO({},{})" with 12 and 26 becomes "PPO(12,26)". Once the arguments run out, a further "{}"
    // is copied as it stands. At the last character `substr` gives one character, so nothing is
    // read past the end.
    if (text.substr(i, 2) == "{}" && next < args.size()) {
      out += args[next++];
      // Steps over the closing brace; the loop itself steps over the opening one. Inserted text is
      // not scanned again, so a "{}" inside a param value stays as written.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Gives the first node with this id, or null. The pointer leads into the graph and holds as long
// as its node list is not changed.
const strategy::GraphNode* find_node(const strategy::GraphDocument& graph, std::string_view id) {
  auto it = std::ranges::find(graph.nodes, id, &strategy::GraphNode::id);
  return it == graph.nodes.end() ? nullptr : &*it;
}

// The node connected to input `port` of `node`: the source of the first such edge.
const strategy::GraphNode* connected(const strategy::GraphDocument& graph, const strategy::GraphNode& node, std::string_view port) {
  // The order of the edges decides when several enter the same port. If the first one names a
  // source that does not exist, the result is null and later edges are not tried.
  for (const strategy::GraphEdge& edge : graph.edges)
    if (edge.target == node.id && edge.target_port == port) return find_node(graph, edge.source);
  return nullptr;
}

// Null means that the params are no object or lack the id. A param that is present with a JSON
// null gives a pointer to that null, so callers still have to check the type.
const Json* param(const strategy::GraphNode& node, std::string_view id) {
  if (!node.params.is_object()) return nullptr;
  auto it = node.params.find(id);
  return it == node.params.end() ? nullptr : &*it;
}

// Strings are taken as they are and integers as written. Booleans, nulls, arrays and objects have
// no text, which callers treat like a missing param.
Text value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  if (!value.is_number_float()) return std::nullopt;
  const double x = value.get<double>();
  // Writes 20.0 as "20". The bound keeps the cast well inside the 64-bit range and also turns away
  // infinities, which are equal to their own truncation.
  if (std::trunc(x) == x && std::abs(x) < 1e15) return std::to_string(static_cast<std::int64_t>(x));
  return support::format_plain(x);
}

Text param_value_text(const strategy::GraphNode& node, std::string_view id) {
  const Json* value = param(node, id);
  return value ? value_text(*value) : std::nullopt;
}

// The fallback also replaces a value that is present but has no text, such as true.
std::string param_text_or(const strategy::GraphNode& node, std::string_view id, std::string_view fallback) {
  return param_value_text(node, id).value_or(std::string(fallback));
}

// A missing or unknown operator gives no sign, and that cancels the whole phrase instead of
// showing a comparison without its sign.
Text operator_sign(const strategy::GraphNode& node) {
  static const std::array<std::pair<std::string_view, std::string_view>, 4> signs{
      {{"gt", ">"}, {"gte", "≥"}, {"lt", "<"}, {"lte", "≤"}}};
  const Json* op = param(node, "operator");
  if (!op || !op->is_string()) return std::nullopt;
  for (const auto& [name, sign] : signs)
    if (*op == name) return std::string(sign);
  return std::nullopt;
}

// An offset of 0, a missing one and one that is not a number add nothing. 2 gives " UTC+2" and -3
// gives " UTC-3": the sign is written separately, so the number itself goes in as its absolute
// value.
std::string utc_offset_suffix(const strategy::GraphNode& node) {
  const Json* offset = param(node, "utc_offset");
  if (!offset || !offset->is_number() || offset->get<double>() == 0) return "";
  const double x = offset->get<double>();
  return std::string(" UTC") + (x < 0 ? "-" : "+") + *value_text(Json(std::abs(x)));
}

// With defaults 0 and 7 and no params this gives "00:00 to 07:00". A start_hour of 9 and a
// start_minute of 30 change it to "09:30 to 07:00", since each part falls back on its own. Minutes
// default to 0.
std::string time_window_text(const strategy::GraphNode& node, int start_default, int end_default) {
  const auto part = [&](std::string_view id, int fallback) {
    const Json* value = param(node, id);
    // A fraction is cut off towards zero, so 9.9 counts as hour 9. A param that is not a number
    // gives way to the default.
    return value && value->is_number() ? static_cast<std::int64_t>(std::trunc(value->get<double>())) : fallback;
  };
  const auto two_digits = [](std::int64_t v) {
    std::string text = std::to_string(v);
    return text.size() < 2 ? "0" + text : text;
  };
  return two_digits(part("start_hour", start_default)) + ":" + two_digits(part("start_minute", 0)) + " to " +
         two_digits(part("end_hour", end_default)) + ":" + two_digits(part("end_minute", 0)) + utc_offset_suffix(node);
}

// `fallback_value` covers an absent param and `otherwise` an unlisted value, so there is a name in
// every case.
std::string choice_name(const strategy::GraphNode& node, const ChoiceNames& choice) {
  const std::string value = param_text_or(node, choice.param, choice.fallback_value);
  for (const auto& [name, label] : choice.names)
    if (value == name) return std::string(label);
  return std::string(choice.otherwise);
}

std::string parenthesize_sum(std::string label) {
  // Judges by the text alone: a sum or difference anywhere in the label brings the brackets, even
  // one that already stands in brackets inside a product.
  if (label.find(" + ") == std::string::npos && label.find(" - ") == std::string::npos) return label;
  return "(" + label + ")";
}

// Labels of a node's inputs, one level deeper, within the depth limit.
class SeriesLabeler {
 public:
  // Keeps references to the graph and the node, so both must outlive the labeler. `depth` is that
  // of the node itself, and its inputs are one deeper.
  SeriesLabeler(const strategy::GraphDocument& graph, const strategy::GraphNode& node, int depth)
      : graph_(graph), node_(node), depth_(depth) {}

  // Empty when the limit is passed, when nothing is connected or when the source has no label.
  // Callers cannot tell these cases apart.
  Text input(std::string_view port) const {
    if (depth_ > kMaxInputDepth) return std::nullopt;
    const strategy::GraphNode* source = connected(graph_, node_, port);
    return source ? series_label(graph_, source->id, depth_ + 1) : std::nullopt;
  }

  std::string with_series_source(std::string label) const {
    Text source = input("series");
    // Price is the usual source and goes unmentioned: "EMA(20)" over the price, but "EMA(20) of
    // RSI(14)" over an RSI. A source without a label is left out as well, so the label itself
    // survives.
    return source && *source != "Price" ? label + " of " + *source : label;
  }

  std::string with_candles_source(std::string label) const {
    Text source = input("candles");
    // Plain "Candles" names no timeframe and adds nothing. From "Candles on 4h" the prefix is cut
    // off, so "ATR(14)" becomes "ATR(14) on 4h".
    if (!source || !source->starts_with(kCandlesOn)) return label;
    return label + " on " + source->substr(kCandlesOn.size());
  }

  Text from_template(const SeriesTemplate& entry) const {
    std::vector<std::string> args;
    for (const ParamArg& arg : entry.params) {
      Text text = param_value_text(node_, arg.id);
      // One required param without text gives up the whole label, since "RSI()" would say nothing
      // useful.
      if (!text && !arg.fallback) return std::nullopt;
      // The inner value_or matters although a missing fallback was handled above: the argument is
      // evaluated even when `text` is present, and reading an empty fallback directly would then
      // be undefined.
      args.push_back(text.value_or(std::string(arg.fallback.value_or(""))));
    }
    std::string label = fill(entry.text, args);
    return entry.source == Source::series ? with_series_source(std::move(label)) : with_candles_source(std::move(label));
  }

  // Goes through condition_phrase and does not pass the depth on, so the series named inside the
  // condition count from 0 again.
  Text condition_of(std::string_view port) const {
    const strategy::GraphNode* source = connected(graph_, node_, port);
    return source ? condition_phrase(graph_, source->id) : std::nullopt;
  }

  // Labels written as they are, without a source added.
  Text plain(std::string_view kind) const {
    // Joins two labels, or gives none when either is missing, so half an expression such as "Price
    // + " cannot appear.
    const auto both = [](Text a, Text b, auto join) -> Text {
      if (!a || !b) return std::nullopt;
      return join(std::move(*a), std::move(*b));
    };
    if (kind == "official.price_series@1") return "Price";
    if (kind == "official.candles@1") return "Candles";
    if (kind == "official.candles_to_timeframe@1") return "Candles on " + param_text_or(node_, "timeframe", "1d");
    if (kind == "official.to_timeframe@1") {
      // Unlike the candles case above, which falls back to "1d", a missing timeframe leaves this
      // node without a label.
      const Json* timeframe = param(node_, "timeframe");
      if (!timeframe || !timeframe->is_string()) return std::nullopt;
      return both(input("series"), timeframe->get<std::string>(), [](auto a, auto b) { return a + " on " + b; });
    }
    // The conversion back goes unmentioned: the node takes over the label of its input, though it
    // still uses up one level of depth.
    if (kind == "official.back_to_run_timeframe@1") return input("series");
    if (kind == "official.add@1")
      return both(input("left"), input("right"), [](auto a, auto b) { return a + " + " + b; });
    // Only the right side needs brackets: a - (b + c) would mean something else without them,
    // while a + b - c reads correctly as it is.
    if (kind == "official.subtract@1")
      return both(input("left"), input("right"), [](auto a, auto b) { return a + " - " + parenthesize_sum(b); });
    // Multiplication binds tighter than addition, so a sum on either side is bracketed: "(Price +
    // EMA(20)) x RSI(14)".
    if (kind == "official.multiply@1")
      return both(input("left"), input("right"),
                  [](auto a, auto b) { return parenthesize_sum(a) + " x " + parenthesize_sum(b); });
    if (kind == "official.divide@1")
      return both(input("left"), input("right"),
                  [](auto a, auto b) { return parenthesize_sum(a) + " / " + parenthesize_sum(b); });
    if (kind == "official.multiply_by@1") {
      Text series = input("series");
      return series ? Text(parenthesize_sum(*series) + " x " + param_text_or(node_, "factor", "1")) : std::nullopt;
    }
    if (kind == "official.add_number@1") return add_number();
    if (kind == "official.absolute@1") {
      Text series = input("series");
      return series ? Text("|" + *series + "|") : std::nullopt;
    }
    if (kind == "official.shift@1") {
      Text series = input("series");
      return series ? Text(*series + " " + param_text_or(node_, "period", "1") + " candles ago") : std::nullopt;
    }
    // Mixes both sorts of labels: a series from "series" and a phrase from "condition", as in
    // "Price when RSI(14) > 70".
    if (kind == "official.value_when@1")
      return both(input("series"), condition_of("condition"), [](auto a, auto b) { return a + " when " + b; });
    if (kind == "official.candles_since@1") {
      Text condition = condition_of("condition");
      return condition ? Text("Candles since " + *condition) : std::nullopt;
    }
    if (kind == "official.candle_time@1") return choice_name(node_, kCandleTimeParts) + utc_offset_suffix(node_);
    if (kind == "official.candle_field@1") return with_candles_source(choice_name(node_, kCandleFields));
    // Without params this reads "Session low 00:00 to 07:00". The timeframe of the candles, if
    // they carry one, comes after the window.
    if (kind == "official.session_low@1") return with_candles_source("Session low " + time_window_text(node_, 0, 7));
    if (kind == "official.session_high@1") return with_candles_source("Session high " + time_window_text(node_, 0, 7));
    if (kind == "official.world_series@1") {
      const composition::WorldSeriesEntry* entry =
          composition::world_series_entry(param_text_or(node_, "series", "treasury.par.10y"));
      // The label is the title of the entry. An id that is not found gives no label, so the node
      // is shown by its kind and params.
      return entry ? Text(std::string(entry->title)) : std::nullopt;
    }
    // Kinds without a label of their own end here, conditions among them; node_label falls back to
    // the kind with its params.
    return std::nullopt;
  }

 private:
  Text add_number() const {
    Text series = input("series");
    if (!series) return std::nullopt;
    const Json* amount = param(node_, "amount");
    // A missing amount, or one that is not a number, counts as 0 and reads "Price + 0".
    const double x = amount && amount->is_number() ? amount->get<double>() : 0;
    // The sign moves into the operator, so -5 reads "Price - 5" and not "Price + -5". Whole
    // amounts stay integers here, because a double would lose digits of very large ones.
    const Json magnitude = amount && amount->is_number_integer() ? Json(std::abs(amount->get<std::int64_t>()))
                                                                 : Json(std::abs(x));
    return *series + (x < 0 ? " - " : " + ") + *value_text(magnitude);
  }

  const strategy::GraphDocument& graph_;
  const strategy::GraphNode& node_;
  // How many inputs lie between the node first asked about and this one; compared with
  // kMaxInputDepth before going further.
  int depth_;
};

Text phrase_from_template(const strategy::GraphDocument& graph, const strategy::GraphNode& node, const PhraseTemplate& entry) {
  std::vector<std::string> args;
  for (const PhraseArg& arg : entry.args) {
    Text text;
    switch (arg.from) {
      case PhraseArg::From::input: {
        const strategy::GraphNode* source = connected(graph, node, arg.id);
        // Each input of a condition starts at depth 0, so both sides of a comparison get the full
        // depth.
        if (source) text = series_label(graph, source->id, 0);
        break;
      }
      case PhraseArg::From::param: text = param_text_or(node, arg.id, arg.fallback); break;
      case PhraseArg::From::sign: text = operator_sign(node); break;
      // There is no default level: without one the phrase is dropped, since a guessed threshold
      // would misstate the condition.
      case PhraseArg::From::level: text = param_value_text(node, "level"); break;
      case PhraseArg::From::time_window:
        text = time_window_text(node, std::stoi(std::string(arg.id)), std::stoi(std::string(arg.fallback)));
        break;
    }
    // Leaves at the first argument without text, so a phrase is either complete or absent.
    if (!text) return std::nullopt;
    args.push_back(std::move(*text));
  }
  return fill(entry.text, args);
}

// The user's tag of a node, trimmed; none when absent or blank.
Text appearance_tag(const strategy::GraphNode& node) {
  // The tag is kept inside the node's params under the appearance key, next to the params that
  // affect the calculation.
  const Json* appearance = param(node, strategy::kAppearanceKey);
  if (!appearance || !appearance->is_object()) return std::nullopt;
  auto tag = appearance->find("tag");
  if (tag == appearance->end() || !tag->is_string()) return std::nullopt;
  // The trimmed view points into the graph's own string, so the tag is copied before it is
  // returned.
  const std::string_view trimmed = support::trim_white_space(tag->get_ref<const std::string&>());
  return trimmed.empty() ? std::nullopt : Text(std::string(trimmed));
}

// The kind's label followed by the texts of the node's params.
std::string kind_and_params(const strategy::GraphNode& node, const KindLabels& kinds) {
  auto label = kinds.find(node.kind);
  // A kind without an entry is shown by its raw name, so the result has text even when `kinds` is
  // empty.
  std::string out = label == kinds.end() ? node.kind : label->second;
  if (!node.params.is_object()) return out;
  for (const auto& [id, value] : node.params.items()) {
    // The instrument and the appearance settings are left out of the text; the appearance is read
    // separately, for the tag.
    if (id == "instrument" || id == strategy::kAppearanceKey) continue;
    const std::string text = value.is_string() ? value.get<std::string>() : support::json_to_vec(value).value_or("");
    // The value "run" is left out, whichever param holds it.
    if (text != "run") out += " " + text;
  }
  return out;
}

}  // namespace

KindLabels catalog_kind_labels() {
  KindLabels labels;
  auto catalog = node_catalog();
  // Labels are a convenience: if the catalog cannot be read, the map stays empty and nodes are
  // shown by their raw kinds instead of failing.
  if (!catalog || !(*catalog)["nodes"].is_array()) return labels;
  for (const Json& entry : (*catalog)["nodes"]) {
    auto kind = entry.find("kind");
    auto label = entry.find("label");
    // Entries without both texts are skipped one by one. When a kind appears twice, the later
    // label replaces the earlier.
    if (kind != entry.end() && label != entry.end() && kind->is_string() && label->is_string())
      labels.insert_or_assign(kind->get<std::string>(), label->get<std::string>());
  }
  return labels;
}

std::optional<std::string> series_label(const strategy::GraphDocument& graph, std::string_view node_id, int depth) {
  const strategy::GraphNode* node = find_node(graph, node_id);
  if (!node) return std::nullopt;
  const SeriesLabeler labeler(graph, *node, depth);
  const auto& table = series_templates();
  // The table goes first; a kind with a row there is not passed to `plain`, even when its template
  // gives no label for lack of a required param.
  auto entry = std::ranges::find(table, node->kind, &SeriesTemplate::kind);
  if (entry != table.end()) return labeler.from_template(*entry);
  return labeler.plain(node->kind);
}

std::optional<std::string> condition_phrase(const strategy::GraphDocument& graph, std::string_view node_id) {
  const strategy::GraphNode* node = find_node(graph, node_id);
  if (!node) return std::nullopt;
  // Looks through the conversion to the condition behind it, so a condition worked out on another
  // timeframe keeps its phrase. If a plain series is behind it, the result is empty and node_label
  // turns to series_label, which handles this kind too.
  if (node->kind == "official.back_to_run_timeframe@1") {
    const strategy::GraphNode* source = connected(graph, *node, "series");
    return source ? condition_phrase(graph, source->id) : std::nullopt;
  }
  const auto& table = phrase_templates();
  auto entry = std::ranges::find(table, node->kind, &PhraseTemplate::kind);
  if (entry == table.end()) return std::nullopt;
  Text phrase = phrase_from_template(graph, *node, *entry);
  // This phrase names no input, so the timeframe of its candles is added here: "Supertrend(10,3)
  // uptrend on 4h". Other phrases get theirs through the labels of their inputs.
  if (!phrase || node->kind != "official.supertrend_up@1") return phrase;
  const strategy::GraphNode* candles = connected(graph, *node, "candles");
  Text source = candles ? series_label(graph, candles->id, 0) : std::nullopt;
  if (!source || !source->starts_with(kCandlesOn)) return phrase;
  return *phrase + " on " + source->substr(kCandlesOn.size());
}

std::string node_label(const strategy::GraphDocument& graph, std::string_view node_id, const KindLabels& kinds) {
  const strategy::GraphNode* node = find_node(graph, node_id);
  // An unknown id is returned as it is, so callers get a text to show even for a broken reference.
  if (!node) return std::string(node_id);
  if (Text tag = appearance_tag(*node)) return *tag;
  // Comes before the series label because converted conditions are known to both: here they read
  // as conditions, and just those without a phrase go on to the next step.
  if (Text phrase = condition_phrase(graph, node_id)) return *phrase;
  if (Text label = series_label(graph, node_id, 0)) return *label;
  return kind_and_params(*node, kinds);
}

std::string connected_level_text(const strategy::GraphDocument& graph, std::string_view entry_id, std::string_view port,
                                 const KindLabels& kinds) {
  const strategy::GraphNode* entry = find_node(graph, entry_id);
  const strategy::GraphNode* level = entry ? connected(graph, *entry, port) : nullptr;
  // An unknown entry and an unconnected port both give an empty string, so the result can be
  // appended to a sentence without a check.
  if (!level) return "";
  const Json* appearance = param(*level, strategy::kAppearanceKey);
  // A tag key leads to node_label, which shows the tag or, if it is blank, goes on to its other
  // forms. Without the key, a level that has no series label is described in general words below
  // instead of by its kind and params.
  if (appearance && appearance->is_object() && appearance->contains("tag"))
    return " at " + node_label(graph, level->id, kinds);
  if (Text label = series_label(graph, level->id, 0)) return " at " + *label;
  // Ports other than "stop" are called a target here.
  return std::string(" at the connected ") + (port == "stop" ? "stop" : "target") + " level";
}

}  // namespace velmar::editor
