// Names, members, elements and calls.
#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "mql5/exec/arrays.hpp"
#include "mql5/exec/builtins.hpp"
#include "mql5/exec/calls.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/internal/evaluation.hpp"
#include "mql5/exec/trade_calls.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/exec/variables.hpp"
#include "mql5/value/value_texts.hpp"

namespace velmar::mql5::internal {
namespace {

using V = SymbolicValue;
using S = SymbolicSeries;

constexpr std::string_view metatrader_status = "a MetaTrader status";
constexpr std::string_view array_element = "an array element";
constexpr std::string_view computed_function = "a computed function";

// Shift 0 is the candle now forming, on the chart's own symbol and timeframe. Bid and Ask both
// come through here and differ in the field alone.
V chart_price(PriceField field) { return S(S::Price{TimeframeArg::chart(), SymbolArg::chart(), 0, field}); }

// The value is held as a plain function pointer, which keeps the table constexpr and builds a V
// just for the row that matched.
struct BuiltinName {
  std::string_view name;
  V (*value)();
};
// The array size has to equal the number of rows: a spare slot would hold an empty name and a null
// function. DBL_MAX and EMPTY_VALUE give the same number, so a program that compares the two finds
// them equal.
constexpr std::array<BuiltinName, 12> builtin_names = {{
    {"Bid", [] { return chart_price(PriceField::bid); }},
    {"Ask", [] { return chart_price(PriceField::ask); }},
    {"NULL", [] { return V::named_constant("NULL"); }},
    {"_Symbol", [] { return V::named_constant("_Symbol"); }},
    {"_Period", [] { return V::named_constant("PERIOD_CURRENT"); }},
    {"INT_MAX", [] { return V::number(2147483647); }},
    {"DBL_MAX", [] { return V::number(std::numeric_limits<double>::max()); }},
    {"EMPTY_VALUE", [] { return V::number(std::numeric_limits<double>::max()); }},
    {"WRONG_VALUE", [] { return V::number(-1); }},
    {"_StopFlag", [] { return V::unknown(ReasonKind::bookkeeping, metatrader_status); }},
    {"_UninitReason", [] { return V::unknown(ReasonKind::bookkeeping, metatrader_status); }},
    {"_LastError", [] { return V::unknown(ReasonKind::bookkeeping, texts::error_code); }},
}};

// The MQL4 predefined series, indexed by candles back on the chart.
struct ChartSeries {
  std::string_view name;
  PriceField field;
};
// "Time" has no row because its elements are not prices; eval_index answers it separately, after
// this table has failed to match.
constexpr std::array<ChartSeries, 5> chart_series = {{
    {"Open", PriceField::open},
    {"High", PriceField::high},
    {"Low", PriceField::low},
    {"Close", PriceField::close},
    {"Volume", PriceField::volume},
}};

bool is_point_name(std::string_view name) { return name == "Point" || name == "_Point"; }
bool is_digits_name(std::string_view name) { return name == "Digits" || name == "_Digits"; }

// A member of one candle of a copied candle-record array.
V record_member(const V::CandleRecord& record, std::string_view member) {
  // The row type of chart_series is reused for the lower-case record members. Both volume members
  // map to one field, so tick_volume and real_volume of a candle are the same series.
  static constexpr std::array<ChartSeries, 6> fields = {{
      {"open", PriceField::open},
      {"high", PriceField::high},
      {"low", PriceField::low},
      {"close", PriceField::close},
      {"tick_volume", PriceField::volume},
      {"real_volume", PriceField::volume},
  }};
  if (const auto* f = std::ranges::find(fields, member, &ChartSeries::name); f != fields.end()) {
    return S(S::Price{record.timeframe, record.symbol, record.index, f->field});
  }
  if (member == "time") return V::unknown(ReasonKind::once_per_candle, "");
  // This is the answer for whatever is neither in the table nor "time", not for the spread member
  // alone.
  return V::unknown(ReasonKind::spread, "");
}

// The copied array the expression's place holds, or null.
std::optional<Shared<ArrayCopy>> copied_array_at(const Mql5Executor& executor, const Mql5Expr& expr) {
  // An expression without a place and a place holding some other value both give nullopt, and
  // callers then try another reading. The shared handle is copied out because the value it sits in
  // is local.
  const std::optional<Place> place = resolve_place(executor, expr);
  if (!place) return std::nullopt;
  const V value = read_place(executor, *place);
  const auto* copied = value.as<V::CopiedArray>();
  return copied != nullptr ? std::optional(copied->copy) : std::nullopt;
}

// The name stays on the list while its replacement is evaluated, which is how eval_name notices a
// define that leads back to itself, directly or through another define. The pop must follow every
// push, or later uses of the name would stop expanding.
V eval_define(Mql5Executor& executor, std::string_view name, const Mql5Expr& value) {
  executor.expanding_defines.push_back(name);
  V result = eval_expr(executor, value);
  executor.expanding_defines.pop_back();
  return result;
}

}  // namespace

// The order of the lookups decides which meaning wins: a variable of the running function, then a
// define, then a global or input, then a built-in name. A name that matches none of them is still
// read as a place.
SymbolicValue eval_name(Mql5Executor& executor, const Mql5Expr& expr, const expr::Name& name) {
  const std::string_view text = name.name;
  // The place is dereferenced unchecked here and in the last line, so resolve_place has to give
  // one for every plain name.
  if (frame_declares(executor, text)) return read_place(executor, *resolve_place(executor, expr));
  const auto define = executor.defines.find(text);
  // A define already being expanded counts as absent, and the name goes on to the later lookups.
  // With LOOP defined as (LOOP + 1), the inner LOOP is read as a plain name.
  const bool expands = define != executor.defines.end() && std::ranges::find(executor.expanding_defines, text) == executor.expanding_defines.end();
  const bool global = executor.global_types.contains(text) || executor.inputs.contains(text);
  // These names need the executor and the source span, which the argument-free functions of
  // builtin_names cannot receive.
  if (!expands && !global && (is_point_name(text) || is_digits_name(text))) {
    return point_size_value(executor, is_digits_name(text), expr.span);
  }
  if (expands) return eval_define(executor, text, *define->second);
  if (!global) {
    if (const auto* b = std::ranges::find(builtin_names, text, &BuiltinName::name); b != builtin_names.end()) {
      return b->value();
    }
  }
  return read_place(executor, *resolve_place(executor, expr));
}

SymbolicValue eval_member(Mql5Executor& executor, const Mql5Expr& expr, const expr::Member& member) {
  // Elements of a copied array are tried first, because their members are derived from the candle
  // record and are not stored under places of their own.
  if (const auto* element = member.object->as<expr::Index>()) {
    if (const std::optional<Shared<ArrayCopy>> copy = copied_array_at(executor, *element->base)) {
      V value = index_array(*copy, eval_expr(executor, *element->index));
      if (const auto* record = value.as<V::CandleRecord>()) return record_member(*record, member.member);
      // When the index yields no single candle record, the element's value is passed on as it is
      // and the member name plays no part.
      return value;
    }
  }
  if (const std::optional<Place> place = resolve_place(executor, expr)) return read_place(executor, *place);
  (void)eval_expr(executor, *member.object);
  // The object was evaluated just before for its effects on the state alone; the result keeps the
  // member's name as the thing that could not be traced.
  return V::unknown(ReasonKind::untraced, member.member);
}

SymbolicValue eval_index(Mql5Executor& executor, const expr::Index& index) {
  // The index is evaluated once and before the base is examined, so a call or assignment inside it
  // takes effect on every path below, even where the position goes unused.
  const V position = eval_expr(executor, *index.index);
  // A variable, global or input of the program hides a predefined series of the same name, so a
  // declared Close[] is read as the program's own array.
  if (const auto* n = index.base->as<expr::Name>();
      n != nullptr && !frame_declares(executor, n->name) && !executor.global_types.contains(n->name) &&
      !executor.inputs.contains(n->name)) {
    if (const auto* s = std::ranges::find(chart_series, n->name, &ChartSeries::name); s != chart_series.end()) {
      return series_element(s->field, TimeframeArg::chart(), position, SymbolArg::chart());
    }
    if (n->name == "Time") return V::unknown(ReasonKind::once_per_candle, "");
  }
  const std::optional<Place> base = resolve_place(executor, *index.base);
  if (!base) return V::unknown(ReasonKind::untraced, array_element);
  const V array = read_place(executor, *base);
  if (const auto* copied = array.as<V::CopiedArray>()) return index_array(copied->copy, position);
  // Elements of an ordinary array share the one place "[]", so a[0] and a[1] read the same value
  // whatever the position.
  return read_place(executor, member_place(*base, "[]"));
}

SymbolicValue eval_call(Mql5Executor& executor, const Mql5Expr& expr, const expr::Call& call) {
  if (const auto* n = call.callee->as<expr::Name>()) {
    // The receiver is taken as a copy, so it stays valid whatever the call does to the frames.
    // Inside a method, an unqualified name is tried as a method of the same object before the
    // program's functions, and built-ins come last.
    const std::optional<Receiver> receiver = executor.innermost().receiver;
    if (receiver) {
      if (const Mql5Function* method = executor.find_method(receiver->class_name, n->name)) {
        return call_function(executor, *method, call.args, receiver, expr.span);
      }
    }
    if (const auto f = executor.functions.find(n->name); f != executor.functions.end()) {
      return call_function(executor, *f->second, call.args, std::nullopt, expr.span);
    }
    return call_builtin(executor, n->name, call.args, expr.span);
  }
  if (const auto* m = call.callee->as<expr::Member>()) {
    // An object of unknown type gives an empty class name, and the lookups below run with it.
    const std::string class_name(type_of(executor, *m->object).value_or(""));
    if (const Mql5Function* method = executor.find_method(class_name, m->member)) {
      // The index of an object such as items[i++] is evaluated for its effects; the value is
      // dropped here.
      if (const auto* element = m->object->as<expr::Index>()) (void)eval_expr(executor, *element->index);
      // It stays empty when the object has no place, and the method is run all the same.
      std::optional<Receiver> receiver;
      if (std::optional<Place> object = resolve_place(executor, *m->object)) {
        receiver = Receiver{*std::move(object), class_name};
      }
      return call_function(executor, *method, call.args, receiver, expr.span);
    }
    return eval_trade_call(executor, class_name, m->member, call.args, expr.span);
  }
  // The callee is not evaluated, but the arguments are, in order, so that their writes and calls
  // still reach the state.
  for (const Mql5Expr& arg : call.args) (void)eval_expr(executor, arg);
  return V::unknown(ReasonKind::unknown_function, computed_function);
}

}  // namespace velmar::mql5::internal
