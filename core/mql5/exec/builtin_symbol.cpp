// The symbol built-ins: the chart's symbol and timeframe, bid and ask as price series, and the
// point size and digits the user may give, with every place that reads them noted.
#include <algorithm>
#include <array>
#include <cmath>

#include "mql5/exec/builtin_arguments.hpp"
#include "mql5/exec/builtins.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/internal/builtin_rows.hpp"
#include "mql5/exec/trade_calls.hpp"
#include "mql5/exec/variable_access.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using internal::BuiltinCall;

// This text and the three below are the reasons carried by unknown values. The tests compare them
// word for word, so a change here has to be made there too.
constexpr std::string_view point_size = "the point size";
constexpr std::string_view symbol_answered = "whether the symbol answered";
constexpr std::string_view tick_arrived = "whether a tick arrived";
constexpr std::string_view a_tick = "a tick";

// What a property name comes down to. The MQL4 MODE_ names and the MQL5 SYMBOL_ names share these
// values, so property_value needs one case for both spellings.
enum class Property : std::uint8_t { bid, ask, point, digits, spread };

struct SymbolProperty {
  std::string_view name;
  Property property;
};
constexpr std::array<SymbolProperty, 11> symbol_properties = {{
    {"MODE_BID", Property::bid},
    {"SYMBOL_BID", Property::bid},
    {"SYMBOL_LAST", Property::bid},
    {"MODE_ASK", Property::ask},
    {"SYMBOL_ASK", Property::ask},
    {"MODE_POINT", Property::point},
    {"SYMBOL_POINT", Property::point},
    {"MODE_DIGITS", Property::digits},
    {"SYMBOL_DIGITS", Property::digits},
    {"MODE_SPREAD", Property::spread},
    {"SYMBOL_SPREAD", Property::spread},
}};

// `span` is the source place that names the property. Only point and digits need it, because
// point_size_value records where the point size is read.
V property_value(Mql5Executor& executor, Property property, const SymbolArg& symbol, ByteSpan span) {
  switch (property) {
    case Property::bid:
      return bid_of_symbol(symbol);
    case Property::ask:
      return ask_of_symbol(symbol);
    case Property::point:
      return point_size_value(executor, false, span);
    case Property::digits:
      return point_size_value(executor, true, span);
    case Property::spread:
      break;
  }
  return V::unknown(ReasonKind::spread, "");
}

// The property named by the second value of the symbol the first names (the chart's when there
// is none).
V symbol_info(const BuiltinCall& call, const std::vector<V>& values) {
  const SymbolArg symbol = values.empty() ? SymbolArg::chart() : symbol_arg(values[0]);
  // The property must be a named constant. A plain number such as 5 leaves `name` null and ends in
  // the unknown setting below.
  const auto* name = values.size() > 1 ? values[1].as<V::NamedConstant>() : nullptr;
  if (name != nullptr) {
    const auto* found = std::ranges::find(symbol_properties, *name->name, &SymbolProperty::name);
    if (found != symbol_properties.end()) {
      return property_value(call.executor, found->property, symbol, call.args[1].span);
    }
  }
  return V::unknown(ReasonKind::symbol_setting, internal::symbol_setting_text);
}

// SymbolInfoDouble(symbol, property) gives the property; with a third argument it is written
// there instead.
V symbol_info_number(const BuiltinCall& call, const std::vector<V>& values) {
  if (call.args.size() <= 2) return symbol_info(call, values);
  // The value is worked out before the place is resolved, so a read of the point size is noted
  // even if the third argument is no place. With 1.5 there, nothing is written and the call still
  // answers whether the symbol answered.
  V value = symbol_info(call, values);
  if (const std::optional<Place> place = resolve_place(call.executor, call.args[2])) {
    write_place(call.executor, *place, std::move(value));
  }
  return V::unknown(ReasonKind::bookkeeping, symbol_answered);
}

// SymbolInfoTick(symbol, tick).
V symbol_info_tick(const BuiltinCall& call, const std::vector<V>& values) {
  const SymbolArg symbol = symbol_arg(arg_value(values, 0));
  if (call.args.size() > 1) {
    if (const std::optional<Place> tick = resolve_place(call.executor, call.args[1])) {
      // The whole structure is written first and its known fields after it, so they stand over the
      // unknown tick. A field not set below, such as tick.volume, then reads as that unknown tick.
      write_place(call.executor, *tick, V::unknown(ReasonKind::untraced, a_tick));
      write_place(call.executor, member_place(*tick, ".bid"), bid_of_symbol(symbol));
      write_place(call.executor, member_place(*tick, ".ask"), ask_of_symbol(symbol));
      write_place(call.executor, member_place(*tick, ".last"), bid_of_symbol(symbol));
    }
  }
  return V::unknown(ReasonKind::bookkeeping, tick_arrived);
}

V chart_symbol(const BuiltinCall&, const std::vector<V>&) { return V::named_constant("_Symbol"); }
V chart_period(const BuiltinCall&, const std::vector<V>&) { return V::named_constant("PERIOD_CURRENT"); }
// The span of the whole call is noted here, while symbol_info notes only the property argument.
V point_call(const BuiltinCall& call, const std::vector<V>&) { return point_size_value(call.executor, false, call.span); }
V digits_call(const BuiltinCall& call, const std::vector<V>&) { return point_size_value(call.executor, true, call.span); }

using internal::every_argument;

// The second column says which arguments are evaluated to values. Output arguments are left out
// because their functions resolve them as places to write to.
constexpr std::array<internal::BuiltinRow, 8> rows = {{
    {"MarketInfo", every_argument, symbol_info},
    {"SymbolInfoDouble", internal::first_arguments(2), symbol_info_number},
    {"SymbolInfoInteger", internal::first_arguments(2), symbol_info_number},
    {"SymbolInfoTick", internal::arguments({0}), symbol_info_tick},
    {"Symbol", every_argument, chart_symbol},
    {"Period", every_argument, chart_period},
    {"Point", every_argument, point_call},
    {"Digits", every_argument, digits_call},
}};

}  // namespace

std::span<const internal::BuiltinRow> internal::symbol_builtins() { return rows; }

SymbolicValue point_size_value(Mql5Executor& executor, bool digits, ByteSpan span) {
  // The use is recorded whether or not a point size was given. A function run from both OnInit and
  // OnTick reaches the same span twice, and the search keeps it listed once, in the order of first
  // reading.
  std::vector<ByteSpan>& uses = executor.run.point_places;
  if (std::ranges::find(uses, span) == uses.end()) uses.push_back(span);
  if (!executor.point_size) return V::unknown(ReasonKind::symbol_setting, point_size);
  const double point = *executor.point_size;
  if (!digits) return V::number(point);
  // Digits are the negated power of ten, rounded: 0.00001 gives 5, and 0.25 gives 0.602, so 1. A
  // point size of 10 gives -1, which the maximum lifts to 0. The formula needs a point size above
  // zero.
  return V::number(std::max(0.0, std::round(-std::log10(point))));
}

}  // namespace velmar::mql5
