#pragma once
// Walks over values and conditions: shifting by candles, substituting kept variables, the
// predicates the executor asks and the collectors of reasons and kept-variable names.
//   SymbolicValue earlier = shift_value(close_1, 2);              // the close at shift 3
//   SymbolicValue known = substitute_in_value(v, "count", SymbolicValue::number(0));
//   std::optional<UnknownReasons> why = cond_reasons(cond);
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

using NameSet = std::set<std::string, std::less<>>;

// The value `candles` candles earlier: every series inside it (not inside a value-when or
// candles-since series, and not a kept variable or the day's entries) and every date move back.
[[nodiscard]] SymbolicValue shift_value(const SymbolicValue& value, std::int64_t candles);
// Comparisons with both sides shifted; Not, And and Or rebuilt member by member.
[[nodiscard]] SymbolicCond shift_condition(const SymbolicCond& cond, std::int64_t candles);

// The kept variable `name` replaced by `replacement`, folding what becomes known.
[[nodiscard]] SymbolicValue substitute_in_value(const SymbolicValue& value, std::string_view name,
                                                const SymbolicValue& replacement);
[[nodiscard]] SymbolicCond substitute_in_cond(const SymbolicCond& cond, std::string_view name,
                                              const SymbolicValue& replacement);

// True when the value depends on candle prices or indicators.
[[nodiscard]] bool value_reads_series(const SymbolicValue& value);
[[nodiscard]] bool cond_reads_series(const SymbolicCond& cond);
// True when the value holds a price or indicator series (a choice by its branches).
[[nodiscard]] bool contains_price_series(const SymbolicValue& value);
// True when the value is, or calculates with, the price series of this field.
[[nodiscard]] bool has_price_field(const SymbolicValue& value, PriceField field);

// Merges into `reasons` those of every unknown inside (series are not entered).
void collect_value_reasons(const SymbolicValue& value, UnknownReasons& reasons);
void collect_cond_reasons(const SymbolicCond& cond, UnknownReasons& reasons);
// The reasons of every unknown part of the condition, or nothing when there are none.
[[nodiscard]] std::optional<UnknownReasons> cond_reasons(const SymbolicCond& cond);

// Adds the names of the kept-variable series inside (series are not entered).
void collect_kept_refs_value(const SymbolicValue& value, NameSet& names);
void collect_kept_refs_cond(const SymbolicCond& cond, NameSet& names);

}  // namespace velmar::mql5
