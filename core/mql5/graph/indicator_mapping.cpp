/*
 * Turns one MetaTrader indicator call and a buffer number into graph nodes, and returns a part
 * with the final node, a label and notes on where the values differ from MetaTrader's.
 * build_indicator refuses custom and listed names first, then finds the function for the indicator
 * in a table and hands it a Reading of the call. That function reads settings by position, places
 * its nodes and passes the part through Reading::finish, which adds the notes and any shift. A
 * setting, source or placement that fails ends the work at once and its refusal is returned.
 * Indicators on an applied price extend the price's part, while those on candles start a fresh
 * one.
 */
#include "mql5/graph/indicator_mapping.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mql5/graph/number_texts.hpp"
#include "mql5/graph/prices.hpp"
#include "mql5/graph/setting_readers.hpp"

namespace velmar::mql5 {
namespace {

constexpr std::string_view kEmaStartNote =
    "MetaTrader starts an exponential average from the first price and VELMAR from the average of the first prices. "
    "The two meet after a few hundred candles.";
constexpr std::string_view kSeededValueNote =
    "Same method. The first value is seeded differently, so compare a few candles.";
constexpr std::string_view kSeededValuesNote =
    "Same method. The first values are seeded differently, so compare a few candles.";
constexpr std::string_view kAdxSmoothingNote =
    "MetaTrader's iADX smooths with an exponential average and VELMAR with Wilder's. The values are close, not equal.";
constexpr std::string_view kReversalNote =
    "Same method. The first reversal point may differ, so compare a few candles.";
// Arguments of 20, 2, 0 are read as period 20, shift 2 and deviations 0, and that is how a swapped
// pair ends up with this note.
constexpr std::string_view kZeroDeviationsNote =
    "With 0 deviations both bands sit on the moving average. iBands takes the shift before the deviation, so check "
    "the order of those two arguments.";
constexpr std::string_view kSlowingNote =
    "MetaTrader slows %K as a ratio of sums and VELMAR as an average of %K. They differ slightly when slowing is "
    "above 1.";

// One averaging method: the constant it is found by, the kind that is placed and the word its
// labels use.
struct MovingAverage {
  std::string_view method;
  std::string_view kind;
  std::string_view word;
};
// Rows are matched on the constant's name, so an argument that is not a named constant finds no
// row. MODE_EMA is also compared by name further down, where it decides whether the start note is
// added.
constexpr std::array<MovingAverage, 4> moving_averages = {{
    {"MODE_SMA", "official.sma@1", "SMA"},
    {"MODE_EMA", "official.ema@1", "EMA"},
    {"MODE_SMMA", "official.smma@1", "SMMA"},
    {"MODE_LWMA", "official.wma@1", "LWMA"},
}};

// Indicators refused by name, before any argument is read.
struct WithoutNode {
  // The name in the code, compared exactly and with case. The other field is what the refusal
  // shows.
  std::string_view function;
  std::string_view name;
};
constexpr std::array<WithoutNode, 12> without_node = {{
    {"iAC", "Accelerator Oscillator"},
    {"iBWMFI", "Market Facilitation Index"},
    {"iFrAMA", "Fractal Adaptive MA"},
    {"iVIDyA", "VIDyA"},
    {"iRVI", "Relative Vigor Index"},
    {"iGator", "Gator"},
    {"iForce", "Force Index"},
    {"iDeMarker", "DeMarker"},
    {"iBullsPower", "Bulls Power"},
    {"iBearsPower", "Bears Power"},
    {"iFractals", "Fractals"},
    {"iAlligator", "Alligator"},
}};

// One call being read: its settings, sources and the notes its settings leave.
class Reading {
 public:
  // Keeps references to the builder and the call, so both must outlive it.
  Reading(GraphBuilder& builder, const IndicatorCall& call, std::int64_t buffer)
      : builder_(builder), call_(call), buffer_(buffer) {}

  [[nodiscard]] GraphBuilder& builder() { return builder_; }
  [[nodiscard]] const std::string& function() const { return call_.name; }
  [[nodiscard]] std::int64_t buffer() const { return buffer_; }

  // Not const, unlike number(): a whole setting may leave a note behind for finish() to add.
  [[nodiscard]] StepOutcome<double> whole(std::size_t position, std::string_view setting) {
    return whole_setting(call_, call_.name, setting_notes_, position, setting);
  }
  [[nodiscard]] StepOutcome<double> number(std::size_t position) const {
    return number_setting(call_.arguments, call_.name, position);
  }
  // True when argument `position` is the named constant `name`.
  [[nodiscard]] bool names(std::size_t position, std::string_view name) const {
    // A missing argument or one that is not a named constant compares as false, so callers refuse
    // it like a wrong constant.
    return named(position) == name;
  }
  [[nodiscard]] std::optional<std::string_view> named(std::size_t position) const {
    if (position >= call_.arguments.size()) return std::nullopt;
    const auto* constant = call_.arguments[position].as<SymbolicValue::NamedConstant>();
    if (constant == nullptr) return std::nullopt;
    // The view refers to the constant's own text and is usable only while the call's arguments
    // live.
    return std::string_view(*constant->name);
  }
  // A missing argument, a computed value and an unknown constant all end in the same refusal. On
  // success the pointer leads into the constant table, so nobody owns it and it stays valid.
  [[nodiscard]] StepOutcome<const MovingAverage*> method(std::size_t position) const {
    const std::optional<std::string_view> name = named(position);
    const auto* row = name ? std::ranges::find(moving_averages, *name, &MovingAverage::method) : moving_averages.end();
    if (row == moving_averages.end()) {
      return refused("A moving average method chosen at run time",
                     "VELMAR needs to know whether it is simple, exponential, smoothed or linear weighted.");
    }
    return row;
  }
  // The applied price at `position`; a missing argument is a price chosen at run time.
  [[nodiscard]] SeriesOutcome price(std::size_t position) {
    const SymbolicValue argument = position < call_.arguments.size() ? call_.arguments[position] : SymbolicValue();
    return applied_price_arg(builder_, argument, call_.timeframe);
  }
  // Uses the timeframe of the call, as price() does, so both sources of an indicator follow the
  // same candles.
  [[nodiscard]] StepOutcome<std::string> candles() { return build_candles_to_timeframe(builder_, call_.timeframe); }
  [[nodiscard]] std::unexpected<FindingText> wrong_buffer() const {
    return std::unexpected(buffer_refusal(buffer_, call_.name));
  }

  // The line's notes, then the shift when the indicator has one, then the notes of its settings.
  [[nodiscard]] SeriesOutcome finish(TranslatedPart part, std::initializer_list<std::string_view> line_notes,
                                     std::optional<double> shift = std::nullopt) {
    for (const std::string_view note : line_notes) part = add_difference_note(std::move(part), note);
    // An indicator without a shift argument passes none and skips this step. A shift of 0 is still
    // handed on to build_shift.
    if (shift) {
      // Works on the finished line, so the node must already be in the part. If the shift is
      // refused, the whole indicator is refused.
      VELMAR_TRY(part, build_shift(builder_, std::move(part), *shift));
    }
    // Copied last, so every setting has to be read before finish() is called. A text the part
    // already has is not added twice.
    for (const std::string& note : setting_notes_) part = add_difference_note(std::move(part), note);
    return part;
  }

 private:
  GraphBuilder& builder_;
  const IndicatorCall& call_;
  std::int64_t buffer_;
  // Handed to whole_setting on each read of a whole number and copied onto the part by finish().
  std::vector<std::string> setting_notes_;
};

// The price's part with a new node and label: its notes, scale and offset carry over.
TranslatedPart on_price(TranslatedPart price, std::string node, std::string label) {
  // The price arrives as a copy, so the caller's part keeps its old node and label and can still
  // supply the label suffix.
  price.node = std::move(node);
  price.label = std::move(label);
  return price;
}

// Empty for the close, else " of " and the price's label.
std::string price_suffix(const TranslatedPart& price) {
  return price.label == "close" ? std::string() : " of " + price.label;
}

StepOutcome<std::string> place_on(GraphBuilder& builder, std::string_view kind, NodeParams params,
                                  std::string_view port, const std::string& source) {
  // For nodes with a single input. Param order counts: place_node shares a node between equal
  // requests but treats the same pairs in another order as a new one, so a kind placed from
  // several functions should list its params the same way.
  return builder.place_node(kind, params, {{std::string(port), source}});
}

// A line of one period on the applied price: "{word}({p}){suffix}".
SeriesOutcome period_on_price(Reading& r, std::string_view kind, std::string_view word, double period,
                              const TranslatedPart& price) {
  VELMAR_TRY(std::string node, place_on(r.builder(), kind, {{"period", period}}, "series", price.node));
  // The suffix is taken from the original price, because the new part's label is the one being
  // written.
  return on_price(price, std::move(node), std::string(word) + "(" + format_number(period) + ")" + price_suffix(price));
}

SeriesOutcome moving_average(Reading& r) {
  // Positions start at the period. The timeframe is not among them, as the call holds it
  // separately.
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const double shift, r.whole(1, "shift"));
  VELMAR_TRY(const TranslatedPart price, r.price(3));
  // Read after the price although it stands before it in the call, so when neither can be read,
  // the refusal is about the price.
  VELMAR_TRY(const MovingAverage* ma, r.method(2));
  VELMAR_TRY(TranslatedPart part, period_on_price(r, ma->kind, ma->word, period, price));
  // Only the exponential method gets the note about its start. The other three go on without a
  // line note.
  if (ma->method == "MODE_EMA") return r.finish(std::move(part), {kEmaStartNote}, shift);
  return r.finish(std::move(part), {}, shift);
}

// These calls have no method argument, so the price is at position 2 and not at 3 as for iMA.
SeriesOutcome exponential_family(Reading& r, std::string_view kind, std::string_view word) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const double shift, r.whole(1, "shift"));
  VELMAR_TRY(const TranslatedPart price, r.price(2));
  VELMAR_TRY(TranslatedPart part, period_on_price(r, kind, word, period, price));
  return r.finish(std::move(part), {kEmaStartNote}, shift);
}
SeriesOutcome dema(Reading& r) { return exponential_family(r, "official.dema@1", "DEMA"); }
SeriesOutcome tema(Reading& r) { return exponential_family(r, "official.tema@1", "TEMA"); }

SeriesOutcome adaptive_average(Reading& r) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const double fast, r.whole(1, "fast period"));
  VELMAR_TRY(const double slow, r.whole(2, "slow period"));
  // The shift follows three periods here, so it is at position 3 and the price at 4.
  VELMAR_TRY(const double shift, r.whole(3, "shift"));
  VELMAR_TRY(const TranslatedPart price, r.price(4));
  VELMAR_TRY(std::string node, place_on(r.builder(), "official.kama@1",
                                        {{"period", period}, {"fast", fast}, {"slow", slow}}, "series", price.node));
  std::string label = "Adaptive MA(" + format_number(period) + ", " + format_number(fast) + ", " + format_number(slow) +
                      ")" + price_suffix(price);
  return r.finish(on_price(price, std::move(node), std::move(label)), {kSeededValueNote}, shift);
}

SeriesOutcome standard_deviation(Reading& r) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const double shift, r.whole(1, "shift"));
  // Checked before the price is read, so a refused method does not touch the builder.
  if (!r.names(2, "MODE_SMA")) {
    return refused_series("A standard deviation around another average",
                          "VELMAR's standard deviation is taken around the simple average.");
  }
  VELMAR_TRY(const TranslatedPart price, r.price(3));
  VELMAR_TRY(TranslatedPart part, period_on_price(r, "official.stdev@1", "standard deviation", period, price));
  return r.finish(std::move(part), {}, shift);
}

SeriesOutcome bands(Reading& r) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const double shift, r.whole(1, "shift"));
  // Read as a plain number because deviations may be a fraction, such as 2.5. Period and shift
  // have to be whole.
  VELMAR_TRY(const double deviations, r.number(2));
  VELMAR_TRY(const TranslatedPart price, r.price(3));
  // Buffer 0 is the middle line, 1 the upper band and 2 the lower.
  if (r.buffer() < 0 || r.buffer() > 2) return r.wrong_buffer();
  const std::string p = format_number(period);
  // A band is the average plus or minus deviations times the standard deviation, so with 0
  // deviations it equals the average and a plain SMA node is enough. The middle line does not
  // depend on deviations at all.
  if (r.buffer() == 0 || deviations == 0.0) {
    VELMAR_TRY(std::string node, build_sma(r.builder(), period, price.node));
    // Tested before the zero case, so buffer 0 with 0 deviations is an ordinary middle line
    // without a note. Buffer 2 with 0 deviations goes on to the return below and gets one.
    if (r.buffer() == 0) {
      return r.finish(on_price(price, std::move(node), "Bollinger middle line(" + p + ")" + price_suffix(price)), {},
                      shift);
    }
    return r.finish(on_price(price, std::move(node), "Bollinger band(" + p + ", 0 deviations)" + price_suffix(price)),
                    {kZeroDeviationsNote}, shift);
  }
  const bool upper = r.buffer() == 1;
  VELMAR_TRY(std::string node,
             place_on(r.builder(), upper ? "official.bollinger_upper@1" : "official.bollinger_lower@1",
                      {{"period", period}, {"deviations", deviations}}, "series", price.node));
  std::string label = std::string("Bollinger ") + (upper ? "upper" : "lower") + " band(" + p + ", " +
                      format_number(deviations) + ")" + price_suffix(price);
  return r.finish(on_price(price, std::move(node), std::move(label)), {}, shift);
}

SeriesOutcome envelopes(Reading& r) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const double shift, r.whole(1, "shift"));
  // The percentage is the last argument, after the method and the price.
  VELMAR_TRY(const double deviation, r.number(4));
  VELMAR_TRY(const TranslatedPart price, r.price(3));
  VELMAR_TRY(const MovingAverage* ma, r.method(2));
  if (r.buffer() != 0 && r.buffer() != 1) return r.wrong_buffer();
  // Buffer 0 is the upper line here and 1 the lower. iBands counts differently, with its middle
  // line at 0.
  const bool upper = r.buffer() == 0;
  VELMAR_TRY(const std::string average, place_on(r.builder(), ma->kind, {{"period", period}}, "series", price.node));
  // The deviation is a percentage of the average: 0.5 gives a factor of 1.005 for the upper line
  // and 0.995 for the lower. The check may also return a note about the factor, which is added
  // further down.
  VELMAR_TRY(const PreciseNumber factor,
             check_precision(upper ? 1.0 + deviation / 100.0 : 1.0 - deviation / 100.0, "factors"));
  VELMAR_TRY(std::string node,
             place_on(r.builder(), "official.multiply_by@1", {{"factor", factor.value}}, "series", average));
  std::string label = std::string("Envelope ") + (upper ? "upper" : "lower") + "(" + std::string(ma->word) + " " +
                      format_number(period) + ", " + format_number(deviation) + "%)" + price_suffix(price);
  TranslatedPart part = on_price(price, std::move(node), std::move(label));
  // Added by hand, not through finish(), because the factor's note depends on the value. The order
  // is the average's note, the factor's, then those of the settings.
  if (ma->method == "MODE_EMA") part = add_difference_note(std::move(part), kEmaStartNote);
  if (factor.note) part = add_difference_note(std::move(part), *factor.note);
  return r.finish(std::move(part), {}, shift);
}

// An indicator of one period on the applied price at argument 1.
SeriesOutcome oscillator_on_price(Reading& r, std::string_view kind, std::string_view word,
                                  std::initializer_list<std::string_view> notes) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const TranslatedPart price, r.price(1));
  VELMAR_TRY(TranslatedPart part, period_on_price(r, kind, word, period, price));
  // These calls have no shift argument, so finish() receives none.
  return r.finish(std::move(part), notes);
}
SeriesOutcome rsi(Reading& r) { return oscillator_on_price(r, "official.rsi@1", "RSI", {}); }
SeriesOutcome trix(Reading& r) { return oscillator_on_price(r, "official.trix@1", "TRIX", {kEmaStartNote}); }
// MetaTrader's momentum is 100 × price / earlier price: the rate of change plus 100.
SeriesOutcome momentum(Reading& r) {
  VELMAR_TRY(TranslatedPart part, oscillator_on_price(r, "official.roc@1", "Momentum", {}));
  // With a price of 110 now and 100 earlier the rate of change is 10, and 10 + 100 equals 100 ×
  // 110 / 100. The 100 is kept as the part's offset, so no extra node is placed for it.
  part.offset = 100.0;
  return part;
}

// The settings that iMACD and iOsMA have in common, in the same argument order.
struct MacdSettings {
  double fast = 0.0;
  double slow = 0.0;
  double signal = 0.0;
  TranslatedPart price;
};
StepOutcome<MacdSettings> macd_settings(Reading& r) {
  VELMAR_TRY(const double fast, r.whole(0, "fast period"));
  VELMAR_TRY(const double slow, r.whole(1, "slow period"));
  VELMAR_TRY(const double signal, r.whole(2, "signal period"));
  VELMAR_TRY(TranslatedPart price, r.price(3));
  return MacdSettings{fast, slow, signal, std::move(price)};
}
// The signal period is left out because the line does not depend on it. Both callers send the same
// request for the same settings, so the two indicators share one node.
StepOutcome<std::string> macd_node(Reading& r, const MacdSettings& m) {
  return place_on(r.builder(), "official.macd@1", {{"fast", m.fast}, {"slow", m.slow}}, "series", m.price.node);
}
// For settings 12, 26 and 9 the main line lists the first two and leaves out the 9, which has no
// effect on it. The signal line and OsMA list all three.
std::string macd_numbers(const MacdSettings& m, bool with_signal) {
  std::string text = "(" + format_number(m.fast) + ", " + format_number(m.slow);
  if (with_signal) text += ", " + format_number(m.signal);
  return text + ")" + price_suffix(m.price);
}

SeriesOutcome macd(Reading& r) {
  VELMAR_TRY(const MacdSettings m, macd_settings(r));
  VELMAR_TRY(std::string line, macd_node(r, m));
  if (r.buffer() != 0 && r.buffer() != 1) return r.wrong_buffer();
  if (r.buffer() == 0) return r.finish(on_price(m.price, std::move(line), "MACD" + macd_numbers(m, false)), {kEmaStartNote});
  // The signal is a simple average over the MACD node, so that node has to be placed first. It
  // stays in the graph as the source of the average.
  VELMAR_TRY(std::string signal, build_sma(r.builder(), m.signal, line));
  return r.finish(on_price(m.price, std::move(signal), "MACD signal" + macd_numbers(m, true)), {kEmaStartNote});
}

SeriesOutcome osma(Reading& r) {
  VELMAR_TRY(const MacdSettings m, macd_settings(r));
  // OsMA has a single line, so any buffer but 0 is refused before a node is placed.
  if (r.buffer() != 0) return r.wrong_buffer();
  VELMAR_TRY(const std::string line, macd_node(r, m));
  VELMAR_TRY(const std::string signal, build_sma(r.builder(), m.signal, line));
  // The histogram is the line minus the signal. Swapping the two ports would flip its sign.
  VELMAR_TRY(std::string node, r.builder().place_node("official.subtract@1", {}, {{"left", line}, {"right", signal}}));
  return r.finish(on_price(m.price, std::move(node), "OsMA" + macd_numbers(m, true)), {kEmaStartNote});
}

// An indicator of the candles without settings.
SeriesOutcome on_candles(Reading& r, std::string_view kind, std::string_view label,
                         std::initializer_list<std::string_view> notes) {
  VELMAR_TRY(const std::string candles, r.candles());
  VELMAR_TRY(std::string node, place_on(r.builder(), kind, {}, "candles", candles));
  // A fresh part, since there is no applied price whose notes, scale or offset could carry over.
  return r.finish(new_built_part(std::move(node), label), notes);
}
SeriesOutcome awesome(Reading& r) { return on_candles(r, "official.awesome_oscillator@1", "Awesome Oscillator", {}); }
// The tick volume note goes to the indicators here that use volume: this one, On Balance Volume,
// the volume itself and MFI.
SeriesOutcome ad_line(Reading& r) {
  return on_candles(r, "official.ad_line@1", "Accumulation/Distribution", {kTickVolumeNote});
}
SeriesOutcome obv(Reading& r) { return on_candles(r, "official.obv@1", "On Balance Volume", {kTickVolumeNote}); }
SeriesOutcome volumes(Reading& r) { return on_candles(r, "official.volume@1", "volume", {kTickVolumeNote}); }

// An indicator of the candles with one period: "{word}({p})".
SeriesOutcome period_on_candles(Reading& r, std::string_view kind, std::string_view word,
                                std::initializer_list<std::string_view> notes) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const std::string candles, r.candles());
  VELMAR_TRY(std::string node, place_on(r.builder(), kind, {{"period", period}}, "candles", candles));
  return r.finish(new_built_part(std::move(node), std::string(word) + "(" + format_number(period) + ")"), notes);
}
SeriesOutcome williams(Reading& r) { return period_on_candles(r, "official.williams_r@1", "Williams %R", {}); }
SeriesOutcome mfi(Reading& r) { return period_on_candles(r, "official.mfi@1", "MFI", {kTickVolumeNote}); }

SeriesOutcome cci(Reading& r) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  // The node is fed with candles and not with a price, so another applied price could not be
  // passed on. It is refused here, before the candles are requested.
  if (!r.names(1, "PRICE_TYPICAL")) return refused_series("A CCI on another price", "VELMAR's CCI uses the typical price.");
  VELMAR_TRY(const std::string candles, r.candles());
  VELMAR_TRY(std::string node, place_on(r.builder(), "official.cci@1", {{"period", period}}, "candles", candles));
  return r.finish(new_built_part(std::move(node), "CCI(" + format_number(period) + ")"), {});
}

SeriesOutcome average_true_range(Reading& r) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const std::string candles, r.candles());
  // Two nodes: the true range of each candle, then its simple average. The label spells this out
  // because ATR is often smoothed in other ways.
  VELMAR_TRY(const std::string range, place_on(r.builder(), "official.true_range@1", {}, "candles", candles));
  VELMAR_TRY(std::string node, build_sma(r.builder(), period, range));
  return r.finish(
      new_built_part(std::move(node), "ATR(" + format_number(period) + ") as a simple average of the true range"), {});
}

SeriesOutcome directional(Reading& r) {
  VELMAR_TRY(const double period, r.whole(0, "period"));
  VELMAR_TRY(const std::string candles, r.candles());
  // Buffer 0 is ADX, 1 is +DI and 2 is -DI.
  if (r.buffer() < 0 || r.buffer() > 2) return r.wrong_buffer();
  const std::string p = "(" + format_number(period) + ")";
  // iADX and iADXWilder share this function and get the same nodes. Only the note differs: iADX
  // smooths by another method, while for iADXWilder just the first values are off.
  const std::string_view note = r.function() == "iADX" ? kAdxSmoothingNote : kSeededValuesNote;
  // The ADX node has separate periods for the directional lines and for its own smoothing. The
  // call has one period, so it fills both.
  StepOutcome<std::string> node =
      r.buffer() == 0 ? place_on(r.builder(), "official.adx@1", {{"period", period}, {"adx_period", period}},
                                 "candles", candles)
      : r.buffer() == 1 ? place_on(r.builder(), "official.plus_di@1", {{"period", period}}, "candles", candles)
                        : place_on(r.builder(), "official.minus_di@1", {{"period", period}}, "candles", candles);
  if (!node) return std::unexpected(std::move(node).error());
  const std::string_view word = r.buffer() == 0 ? "ADX" : r.buffer() == 1 ? "+DI" : "-DI";
  return r.finish(new_built_part(*std::move(node), std::string(word) + p), {note});
}

SeriesOutcome parabolic(Reading& r) {
  VELMAR_TRY(const double step, r.number(0));
  VELMAR_TRY(const double maximum, r.number(1));
  VELMAR_TRY(const std::string candles, r.candles());
  // The call has one step, which is both the starting factor and its increase. With 0.02 and a
  // maximum of 0.2 the factor runs 0.02, 0.04, 0.06 and so on, and stops growing at 0.2.
  VELMAR_TRY(std::string node,
             place_on(r.builder(), "official.parabolic_sar@1",
                      {{"start", step}, {"increment", step}, {"maximum", maximum}}, "candles", candles));
  return r.finish(
      new_built_part(std::move(node), "Parabolic SAR(" + format_number(step) + ", " + format_number(maximum) + ")"),
      {kReversalNote});
}

SeriesOutcome ichimoku(Reading& r) {
  VELMAR_TRY(const double tenkan, r.whole(0, "Tenkan period"));
  // Both periods are read whichever line is wanted, so one that cannot be read refuses either
  // line. The third period matters only to a span and is not read.
  VELMAR_TRY(const double kijun, r.whole(1, "Kijun period"));
  VELMAR_TRY(const std::string candles, r.candles());
  // Buffers from 2 up get a reason of their own and not the general buffer refusal, since the
  // lines exist but are shifted in time.
  if (r.buffer() != 0 && r.buffer() != 1) {
    return refused_series("An Ichimoku span",
                          "The spans and the lagging line are drawn shifted in time. VELMAR does not read them from "
                          "code yet.");
  }
  const bool conversion = r.buffer() == 0;
  const double period = conversion ? tenkan : kijun;
  VELMAR_TRY(std::string node,
             place_on(r.builder(), conversion ? "official.ichimoku_conversion@1" : "official.ichimoku_base@1",
                      {{"period", period}}, "candles", candles));
  const std::string label =
      std::string("Ichimoku ") + (conversion ? "Tenkan(" : "Kijun(") + format_number(period) + ")";
  return r.finish(new_built_part(std::move(node), label), {});
}

SeriesOutcome stochastic(Reading& r) {
  VELMAR_TRY(const double k_period, r.whole(0, "%K period"));
  VELMAR_TRY(const double d_period, r.whole(1, "%D period"));
  VELMAR_TRY(const double slowing, r.whole(2, "slowing"));
  // Both constants are checked before the candles are requested, so a variant without a matching
  // node adds nothing to the builder.
  if (!r.names(3, "MODE_SMA")) {
    return refused_series("A stochastic smoothed with another average", "VELMAR's stochastic uses simple averages.");
  }
  if (!r.names(4, "STO_LOWHIGH")) {
    return refused_series("A stochastic on closing prices", "VELMAR's stochastic uses the highs and lows.");
  }
  VELMAR_TRY(const std::string candles, r.candles());
  if (r.buffer() != 0 && r.buffer() != 1) return r.wrong_buffer();
  const std::string k_text = format_number(k_period) + ", " + format_number(slowing);
  // Buffer 0 is %K and 1 is %D. The %D node takes the same period and slowing plus its own period,
  // so it does not need a %K node as its source.
  StepOutcome<std::string> node =
      r.buffer() == 0
          ? place_on(r.builder(), "official.stochastic_k@1", {{"period", k_period}, {"k_smoothing", slowing}},
                     "candles", candles)
          : place_on(r.builder(), "official.stochastic_d@1",
                     {{"period", k_period}, {"k_smoothing", slowing}, {"d_period", d_period}}, "candles", candles);
  if (!node) return std::unexpected(std::move(node).error());
  const std::string label = r.buffer() == 0 ? "Stochastic %K(" + k_text + ")"
                                            : "Stochastic %D(" + k_text + ", " + format_number(d_period) + ")";
  TranslatedPart part = new_built_part(*std::move(node), label);
  // With slowing 1 both methods give the same value. With slowing 2 and candles of 1 out of 2 and
  // 3 out of 4, the ratio of sums is 4 / 6, about 0.67, and the average of ratios is 0.625.
  if (slowing > 1.0) return r.finish(std::move(part), {kSlowingNote});
  return r.finish(std::move(part), {});
}

// Ties a function name to the code that builds it. The functions share one signature, so a plain
// pointer is enough.
struct Mapped {
  std::string_view function;
  SeriesOutcome (*build)(Reading&);
};
// The count has to match the rows. If it were larger, the spare entries would have an empty name
// and a null build pointer.
constexpr std::array<Mapped, 25> mapped = {{
    {"iMA", moving_average},
    {"iDEMA", dema},
    {"iTEMA", tema},
    {"iAMA", adaptive_average},
    {"iStdDev", standard_deviation},
    {"iBands", bands},
    {"iEnvelopes", envelopes},
    {"iRSI", rsi},
    {"iMomentum", momentum},
    {"iTriX", trix},
    {"iMACD", macd},
    {"iOsMA", osma},
    {"iATR", average_true_range},
    {"iCCI", cci},
    {"iWPR", williams},
    {"iMFI", mfi},
    {"iADX", directional},
    {"iADXWilder", directional},
    {"iSAR", parabolic},
    {"iIchimoku", ichimoku},
    {"iStochastic", stochastic},
    {"iAO", awesome},
    {"iAD", ad_line},
    {"iOBV", obv},
    {"iVolumes", volumes},
}};

}  // namespace

// Names are compared exactly. A refusal by name comes before any argument is read, so the builder
// is untouched by it.
SeriesOutcome build_indicator(GraphBuilder& builder, const IndicatorCall& call, std::int64_t buffer) {
  if (call.name == "iCustom") {
    return refused_series("A custom indicator", "Its formula lives in another file. VELMAR cannot read it from here.");
  }
  if (const auto* refused_row = std::ranges::find(without_node, call.name, &WithoutNode::function);
      refused_row != without_node.end()) {
    return std::unexpected(no_node_refusal(refused_row->name));
  }
  const auto* row = std::ranges::find(mapped, call.name, &Mapped::function);
  // A name in neither table is refused with the function name itself, as there is no friendlier
  // one to show.
  if (row == mapped.end()) return std::unexpected(no_node_refusal(call.name));
  // Made anew for each call, so the notes left by one indicator's settings cannot end up on
  // another.
  Reading reading(builder, call, buffer);
  return row->build(reading);
}

}  // namespace velmar::mql5
