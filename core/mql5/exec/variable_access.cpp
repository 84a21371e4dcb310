/*
 * Turns MQL5 expressions into places, flat names such as "rates[].high" in the globals or in one
 * frame, and reads and writes those places. A write goes straight into the table the place
 * selects. A read asks read_variable for the value and then narrows a choice by the conditions of
 * all open frames. The element of a candle series is built apart from this, from an index value
 * and not from a place.
 */
#include "mql5/exec/variable_access.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "mql5/exec/executor.hpp"
#include "mql5/exec/variables.hpp"
#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/internal/saturating.hpp"
#include "mql5/value/value_algebra.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;

constexpr std::string_view run_time_candle = "a candle chosen at run time";

// Inside a method: the receiver's field of that name.
std::optional<Place> receiver_member(const Mql5Executor& executor, const Frame& frame, std::string_view name) {
  if (!frame.receiver) return std::nullopt;
  const auto fields = executor.program.structs.find(frame.receiver->class_name);
  if (fields == executor.program.structs.end()) return std::nullopt;
  // Only a declared field counts; a name the class does not list goes on to the global scope.
  if (std::ranges::none_of(fields->second, [&](const Mql5Field& f) { return f.name == name; })) return std::nullopt;
  return member_place(frame.receiver->object, "." + std::string(name));
}

// The order of the checks is the shadowing order: alias, local, receiver field, global. A name
// found nowhere still becomes a global place, and reading it decides later whether it is an input,
// a constant or unknown.
std::optional<Place> name_place(const Mql5Executor& executor, std::string_view name) {
  const Frame& frame = executor.innermost();
  if (const auto alias = frame.aliases.find(name); alias != frame.aliases.end()) return alias->second;
  // Either table is enough: a local with a declared type but no stored value must still hide a
  // global of the same name.
  if (frame.types.contains(name) || frame.vars.contains(name)) {
    return Place::local(name, executor.innermost_index());
  }
  if (std::optional<Place> member = receiver_member(executor, frame, name)) return member;
  return Place::global(name);
}

}  // namespace

std::optional<Place> resolve_place(const Mql5Executor& executor, const Mql5Expr& expr) {
  if (const auto* c = expr.as<expr::Cast>()) return resolve_place(executor, *c->operand);
  if (const auto* n = expr.as<expr::Name>()) return name_place(executor, n->name);
  if (const auto* m = expr.as<expr::Member>()) {
    const std::optional<Place> base = resolve_place(executor, *m->object);
    if (!base) return std::nullopt;
    return member_place(*base, "." + m->member);
  }
  if (const auto* i = expr.as<expr::Index>()) {
    const std::optional<Place> base = resolve_place(executor, *i->base);
    if (!base) return std::nullopt;
    return member_place(*base, "[]");
  }
  return std::nullopt;
}

SymbolicCond path_condition(const ExecState& state) {
  std::vector<SymbolicCond> all;
  for (const Frame& frame : state.frames) all.insert(all.end(), frame.conds.begin(), frame.conds.end());
  return combine_conditions(std::move(all), ListKind::and_);
}

SymbolicValue read_place(const Mql5Executor& executor, const Place& place) {
  SymbolicValue value = read_variable(executor, executor.state, place);
  // Only a choice at the top of the value depends on the path, so other values skip the work of
  // joining the conditions.
  if (!value.is<V::Select>()) return value;
  return value_under_condition(value, path_condition(executor.state));
}

void write_place(Mql5Executor& executor, const Place& place, SymbolicValue value) {
  // A local place must name a frame that is still on the stack, because the index is used as it
  // is.
  Variables& vars = place.is_global() ? executor.state.globals : executor.state.frames[*place.frame].vars;
  // A lookup tries the exact name first, so an old s.a left in the table would win over the new
  // value of s.
  remove_variable(vars, place.name);
  vars.insert_or_assign(place.name, std::move(value));
}

SymbolicValue field_value(const Mql5Executor& executor, const Place& place, std::string_view field) {
  return read_place(executor, member_place(place, "." + std::string(field)));
}

std::optional<std::pair<SymbolicValue, ByteSpan>> field_value_at(const Mql5Executor& executor,
                                                                const std::vector<Mql5Expr>& args,
                                                                std::string_view field) {
  if (args.empty()) return std::nullopt;
  const std::optional<Place> place = resolve_place(executor, args.front());
  if (!place) return std::nullopt;
  return std::pair(field_value(executor, *place, field), args.front().span);
}

std::optional<Receiver> receiver_of_frame(const Frame& frame) { return frame.receiver; }

SymbolicValue series_element(PriceField field, const TimeframeArg& timeframe, const SymbolicValue& index,
                             const SymbolArg& symbol) {
  // The fraction is dropped and huge values saturate: 2.9 picks candle 2, and 1e300 the largest
  // 64-bit integer. A negative number falls through to the unknown at the end.
  if (const auto* n = index.as<V::Number>(); n != nullptr && n->value >= 0) {
    return SymbolicSeries(SymbolicSeries::Price{timeframe, symbol, internal::to_whole(n->value), field});
  }
  // Field, timeframe and symbol must all match, since the position of the highest high does not
  // tell what the low of that candle is.
  if (const auto* p = index.as<V::ExtremePosition>(); p != nullptr && p->field == field &&
                                                       timeframe_arg_eq(p->timeframe, timeframe) &&
                                                       text_arg_eq(p->symbol, symbol)) {
    return SymbolicSeries(SymbolicSeries::Extreme{timeframe, symbol, p->count, p->start, p->highest, field});
  }
  // An index that brings its own reasons keeps them; the general reason is for an ordinary number
  // that is negative or known only at run time.
  if (std::optional<UnknownReasons> why = value_obstacle(index)) return V::unknown(std::move(*why));
  return V::unknown(ReasonKind::untraced, run_time_candle);
}

}  // namespace velmar::mql5
