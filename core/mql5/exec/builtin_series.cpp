// The copies of candles into arrays, the array settings that change how they read, and the
// direct reads of one candle's price or of the position of an extreme.
#include "mql5/exec/builtin_series.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "mql5/exec/argument_readers.hpp"
#include "mql5/exec/builtin_arguments.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/internal/builtin_rows.hpp"
#include "mql5/exec/trade_calls.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/value/internal/saturating.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using internal::BuiltinCall;
using internal::to_whole;

constexpr std::string_view array_setting = "an array setting";
constexpr std::string_view run_time_candles = "candles chosen at run time";
constexpr std::string_view between_two_times = "candles between two times";
constexpr std::string_view part_of_array = "the position of an extreme in part of an array";
// Starts with a space because the function's name is put before it, as in "iHighest with settings
// chosen at run time".
constexpr std::string_view run_time_settings = " with settings chosen at run time";

// Decides which source source_of builds. Prices and candle records can be traced to candles; times
// and spreads become unknown sources with a reason.
enum class Copied : std::uint8_t { prices, candle_records, candle_times, spreads };

struct CopyFunction {
  std::string_view name;
  Copied what;
  PriceField field;  // of prices
};
// Tick and real volume share one field, so their copies compare equal. The close in the last three
// rows only fills the member: source_of reads the field for prices alone.
constexpr std::array<CopyFunction, 9> copy_functions = {{
    {"CopyOpen", Copied::prices, PriceField::open},
    {"CopyHigh", Copied::prices, PriceField::high},
    {"CopyLow", Copied::prices, PriceField::low},
    {"CopyClose", Copied::prices, PriceField::close},
    {"CopyTickVolume", Copied::prices, PriceField::volume},
    {"CopyRealVolume", Copied::prices, PriceField::volume},
    {"CopyRates", Copied::candle_records, PriceField::close},
    {"CopyTime", Copied::candle_times, PriceField::close},
    {"CopySpread", Copied::spreads, PriceField::close},
}};

// Serves two tables: the functions that read one candle's price, and the constants that choose the
// price an extreme is taken from.
struct NamedField {
  std::string_view name;
  PriceField field;
};
constexpr std::array<NamedField, 7> candle_price_functions = {{
    {"iOpen", PriceField::open},
    {"iHigh", PriceField::high},
    {"iLow", PriceField::low},
    {"iClose", PriceField::close},
    {"iVolume", PriceField::volume},
    {"iTickVolume", PriceField::volume},
    {"iRealVolume", PriceField::volume},
}};
// The price types iHighest and iLowest follow.
constexpr std::array<NamedField, 4> extreme_modes = {{
    {"MODE_OPEN", PriceField::open},
    {"MODE_HIGH", PriceField::high},
    {"MODE_LOW", PriceField::low},
    {"MODE_CLOSE", PriceField::close},
}};

ArrayCopy::Source source_of(const CopyFunction& f, const TimeframeArg& timeframe, const SymbolArg& symbol) {
  switch (f.what) {
    case Copied::prices:
      return ArrayCopy::Prices{timeframe, symbol, f.field};
    case Copied::candle_records:
      return ArrayCopy::CandleRecords{timeframe, symbol};
    case Copied::candle_times:
      return ArrayCopy::Unknown{UnknownReasons(ReasonKind::once_per_candle, "")};
    case Copied::spreads:
      // Spreads leave the switch for the return below it, which also gives the function a result
      // after the switch.
      break;
  }
  return ArrayCopy::Unknown{UnknownReasons(ReasonKind::spread, "")};
}

// A date, or a value unknown for a reason of dates: the copy is by time.
bool is_moment(const V& value) {
  // A date whose value isn't known counts as well; otherwise it would be handled as a candle
  // number chosen at run time.
  if (value.is<V::DateTime>()) return true;
  const auto* u = value.as<V::Unknown>();
  return u != nullptr && u->reasons.has_kind(ReasonKind::date_or_clock);
}

// Gives the date only when it is a plain time of day, tied neither to an earlier candle nor to the
// current moment; otherwise null. The pointer leads into the argument, so that value must outlive
// its use.
const V::DateTime* time_of_day(const V& value) {
  const auto* d = value.as<V::DateTime>();
  return d != nullptr && d->candles_back == 0 && !d->from_now ? d : nullptr;
}

// Replaces whatever the place held. The copy is put in a Shared holder, which the position of an
// extreme can later refer to as well.
void write_copy(Mql5Executor& executor, const Place& place, ArrayCopy copy) {
  write_place(executor, place, V::CopiedArray{Shared(std::move(copy))});
}

// The prices between two times of day on one clock are a window of time; any other copy by
// time leaves the array's candles unknown.
void copy_between_times(Mql5Executor& executor, ArrayCopy::Source source, const Mql5Expr* destination,
                        const V& start, const V& stop) {
  const V::DateTime* from = time_of_day(start);
  const V::DateTime* to = time_of_day(stop);
  const auto* prices = std::get_if<ArrayCopy::Prices>(&source);
  const std::optional<Place> place = destination != nullptr ? resolve_place(executor, *destination) : std::nullopt;
  // Each condition matters: two plain times of day, the same clock, a source of prices and a place
  // to write. CopyRates fails on the source, since a window carries a single price field.
  if (from != nullptr && to != nullptr && from->utc == to->utc && prices != nullptr && place) {
    // The offsets are seconds from midnight: 08:00 to 10:30 becomes 28800 to 37800.
    ArrayCopy::WindowOfTime window{prices->timeframe, prices->symbol, to_whole(from->offset),
                                   to_whole(to->offset), from->utc,      prices->field};
    // The count stays empty because the arguments give two times and no number of candles.
    write_copy(executor, *place, ArrayCopy{std::nullopt, std::move(window), 0, false});
    return;
  }
  // A moment as the start would put the date's own reason in place of this one.
  const V first = is_moment(start) ? V::number(0) : start;
  // A start that is not a moment is passed on unchanged, so an unknown start keeps its own reason.
  // The 0 put in for a moment passes the start check in copy_into_array, and the reason given here
  // is the one stored.
  copy_into_array(executor, ArrayCopy::Unknown{UnknownReasons(ReasonKind::date_or_clock, between_two_times)},
                  destination, first, stop);
}

// CopyClose(symbol, timeframe, start, count, array) and the rest of the family.
V copy_series(const BuiltinCall& call, const std::vector<V>& values) {
  const V start = arg_value(values, 2);
  const V count = arg_value(values, 3);
  // Null when the call has fewer than five arguments. Both branches below then write nothing, and
  // the call still gives its usual result.
  const Mql5Expr* destination = call.args.size() > 4 ? &call.args[4] : nullptr;
  const CopyFunction& f = *std::ranges::find(copy_functions, call.name, &CopyFunction::name);
  ArrayCopy::Source source = source_of(f, timeframe_arg(arg_value(values, 1)), symbol_arg(arg_value(values, 0)));
  // One date among the two is enough to leave the path by candle numbers, so a start of 0 with a
  // date as the stop is a copy by time.
  if (is_moment(start) || is_moment(count)) {
    copy_between_times(call.executor, std::move(source), destination, start, count);
  } else {
    copy_into_array(call.executor, std::move(source), destination, start, count);
  }
  // The result is the same unknown whether or not an array was written, so code that tests the
  // number copied gets no number from it.
  return V::unknown(ReasonKind::bookkeeping, internal::values_copied);
}

// false and 0 turn the setting off; anything else, a missing flag too, turns it on.
bool flag_is_on(const V& flag) {
  if (const auto* b = flag.as<V::Bool>()) return b->value;
  const auto* n = flag.as<V::Number>();
  // A value that is neither a flag nor a number counts as on, and this is also where a missing
  // flag ends up.
  return n == nullptr || n->value != 0;
}

// ArraySetAsSeries(array, flag).
V array_set_as_series(const BuiltinCall& call, const std::vector<V>& values) {
  const V flag = arg_value(values, 1);
  Mql5Executor& executor = call.executor;
  const std::optional<Place> place = call.args.empty() ? std::nullopt : resolve_place(executor, call.args[0]);
  if (place) {
    const bool on = flag_is_on(flag);
    // The setting is kept by key apart from the array's value, so it can be made before anything
    // is copied; copy_into_array looks it up under the same key.
    std::string key = place_key(*place);
    if (on) {
      executor.state.as_series.insert(std::move(key));
    } else {
      executor.state.as_series.erase(key);
    }
    // An array filled earlier has its direction stored in the copy, so the copy must be updated
    // too. Without this step, setting the direction after the copy would have no effect on it.
    const V current = read_place(executor, *place);
    if (const auto* copied = current.as<V::CopiedArray>()) {
      // Works on a separate ArrayCopy and writes that back, because a position found earlier may
      // still refer to the shared one.
      ArrayCopy copy = *copied->copy;
      copy.as_series = on;
      write_copy(executor, *place, std::move(copy));
    }
  }
  return V::unknown(ReasonKind::bookkeeping, array_setting);
}

// ArrayMaximum(array, start, count): the position of the extreme of a whole copied array.
V array_extreme_position(const BuiltinCall& call, const std::vector<V>& values) {
  // Null both when no start is given and when the start is not a number; the size test on the next
  // line tells the two apart.
  const auto* first = values.size() > 1 ? values[1].as<V::Number>() : nullptr;
  // The array is whole when no start is given, or when the start is 0 and the count is missing,
  // negative or WHOLE_ARRAY. So (highs, 0, -1) passes, while (highs, 1, 5) does not.
  const bool whole = values.size() < 2 || (first != nullptr && first->value == 0 &&
                                          (values.size() < 3 || is_negative_or_whole_array(values[2])));
  if (whole && !call.args.empty()) {
    if (const std::optional<Place> place = resolve_place(call.executor, call.args[0])) {
      const V array = read_place(call.executor, *place);
      if (const auto* copied = array.as<V::CopiedArray>()) {
        // Refers to the copy itself instead of a candle, so the position stays bound to what the
        // array held at this call. The flag is true for the maximum.
        return V::ArrayPosition{copied->copy, call.name == "ArrayMaximum"};
      }
    }
  }
  // Also reached when the array is whole but holds no copied candles, or when the first argument
  // names no place.
  return V::unknown(ReasonKind::untraced, part_of_array);
}

// iClose(symbol, timeframe, shift) and the other prices of one candle.
V candle_price(const BuiltinCall& call, const std::vector<V>& values) {
  // The search must succeed, since its result is used unchecked; rows registers this handler for
  // the names in that table and no others.
  const PriceField field = std::ranges::find(candle_price_functions, call.name, &NamedField::name)->field;
  // The shift is passed on as a symbolic value, so the position found by iHighest can serve as the
  // candle of iHigh.
  return series_element(field, timeframe_arg(arg_value(values, 1)), arg_value(values, 2),
                        symbol_arg(arg_value(values, 0)));
}

// iHighest(symbol, timeframe, type, count, start).
V extreme_position(const BuiltinCall& call, const std::vector<V>& values) {
  const V type = arg_value(values, 2);
  const V count = arg_value(values, 3);
  const V start = arg_value(values, 4);
  const auto* mode = type.as<V::NamedConstant>();
  // The type must be a named constant. A bare number such as 2 takes the end of the table and is
  // refused, even where a constant might have that value.
  const auto* field = mode != nullptr ? std::ranges::find(extreme_modes, *mode->name, &NamedField::name)
                                      : extreme_modes.end();
  const auto* n = count.as<V::Number>();
  const auto* s = start.as<V::Number>();
  // The negated comparisons refuse NaN as well. A count below 1 is refused before conversion,
  // because 0.5 would become an empty range of 0 candles.
  if (field == extreme_modes.end() || n == nullptr || !(n->value >= 1.0) || s == nullptr || !(s->value >= 0)) {
    return V::unknown(ReasonKind::untraced, std::string(call.name) + std::string(run_time_settings));
  }
  // Fractions are dropped here: a count of 5.5 spans 5 candles.
  return V::ExtremePosition{timeframe_arg(arg_value(values, 1)), symbol_arg(arg_value(values, 0)),
                            to_whole(n->value),                 to_whole(s->value),
                            call.name == "iHighest",            field->field};
}

using internal::arguments;
using internal::every_argument;
using internal::first_arguments;

constexpr auto rows = [] {
  // The 5 stands for the array setting, the two array extremes and the two candle extremes added
  // by hand. It must change with them.
  std::array<internal::BuiltinRow, copy_functions.size() + candle_price_functions.size() + 5> rows{};
  std::size_t i = 0;
  // The mask stops at the fourth argument because the fifth is the array to fill, which
  // copy_series resolves as a place.
  for (const CopyFunction& f : copy_functions) rows[i++] = {f.name, first_arguments(4), copy_series};
  rows[i++] = {"ArraySetAsSeries", arguments({1}), array_set_as_series};
  // The array is left out of the mask and resolved as a place, while start and count keep their
  // positions 1 and 2 among the values.
  rows[i++] = {"ArrayMaximum", every_argument & ~arguments({0}), array_extreme_position};
  rows[i++] = {"ArrayMinimum", every_argument & ~arguments({0}), array_extreme_position};
  for (const NamedField& f : candle_price_functions) rows[i++] = {f.name, every_argument, candle_price};
  rows[i++] = {"iHighest", every_argument, extreme_position};
  rows[i++] = {"iLowest", every_argument, extreme_position};
  return rows;
}();

}  // namespace

std::span<const internal::BuiltinRow> internal::series_builtins() { return rows; }

std::string place_key(const Place& place) {
  // The letter keeps globals apart from locals, whose keys begin with a frame number. A local
  // place must have its frame set, as it is read unchecked below.
  if (place.is_global()) return "g:" + place.name;
  return std::to_string(*place.frame) + ":" + place.name;
}

void copy_into_array(Mql5Executor& executor, ArrayCopy::Source source, const Mql5Expr* destination,
                     const SymbolicValue& start, const SymbolicValue& count) {
  if (destination == nullptr) return;
  const std::optional<Place> place = resolve_place(executor, *destination);
  if (!place) return;
  // Read at the time of the copy, so a setting made earlier is carried into the new value. A later
  // change goes through array_set_as_series instead.
  const bool as_series = executor.state.as_series.contains(place_key(*place));
  const auto* first = start.as<V::Number>();
  if (first == nullptr || !(first->value >= 0)) {
    // Prefers the reason the start itself can't be known. A start of -1 has no such reason and
    // falls back to candles chosen at run time.
    const UnknownReasons why = value_obstacle(start).value_or(UnknownReasons(ReasonKind::untraced, run_time_candles));
    // Count and start are dropped along with the source, but the direction is kept.
    write_copy(executor, *place, ArrayCopy{std::nullopt, ArrayCopy::Unknown{why}, 0, as_series});
    return;
  }
  const auto* n = count.as<V::Number>();
  // A count that is not a number leaves the length open but keeps the source, so copying Bars()
  // closes still gives known prices. A count of 2.9 becomes 2.
  const std::optional<std::int64_t> copied = n != nullptr ? std::optional(to_whole(n->value)) : std::nullopt;
  write_copy(executor, *place, ArrayCopy{copied, std::move(source), to_whole(first->value), as_series});
}

}  // namespace velmar::mql5
