#pragma once
// The operations that yield conditions: comparisons with folding, the truth of a value,
// negation, the normalising And/Or builder with its size limit, and the rewriting that assumes
// order calls and other bookkeeping checks succeed.
//   SymbolicCond c = compare_values(ComparisonOp::gt, close, ma, span);
//   SymbolicCond both = combine_conditions({c, other}, ListKind::and_);
//   SymbolicCond neither = negate_condition(both);  // an Or of the negations
#include <cstdint>
#include <optional>
#include <vector>

#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

enum class ListKind : std::uint8_t { and_, or_ };

// An And or Or with a list member is cut down to this many nodes; cap_condition likewise.
inline constexpr std::uint64_t max_cond_size = 600;

[[nodiscard]] SymbolicCond compare_values(ComparisonOp op, const SymbolicValue& left, const SymbolicValue& right,
                                          CondSpan span);

// The value used as a truth value.
[[nodiscard]] SymbolicCond value_as_condition(const SymbolicValue& value, CondSpan span);

// Constants flipped, operators negated, Not unwrapped, an Unknown wrapped in Not, And and Or
// by De Morgan.
[[nodiscard]] SymbolicCond negate_condition(const SymbolicCond& cond);

// The And (or Or) of the list, flattened, without repeats, with constants folded, contradictions
// and absorptions resolved, and list members over the size limit replaced by unknowns.
[[nodiscard]] SymbolicCond combine_conditions(std::vector<SymbolicCond> list, ListKind kind);

// The condition, or an unknown with the too-many-cases reason when it has over max_cond_size nodes.
[[nodiscard]] SymbolicCond cap_condition(SymbolicCond cond, CondSpan span);

// Unknowns made only of once-per-candle and bookkeeping reasons become the constant the check
// gives when the order or the data arrived.
[[nodiscard]] SymbolicCond assume_orders_succeed(const SymbolicCond& cond);

// position_is_buy for a named constant ending in "_BUY", position_is_sell for "_SELL".
[[nodiscard]] std::optional<ReasonKind> order_side_of_constant(const SymbolicValue& value);

// The number a bookkeeping result stands for when the call succeeds: 1e9 (a ticket or a count)
// without "an error code" reasons, 0 when they are all error codes, nothing when mixed.
[[nodiscard]] std::optional<double> success_value(const UnknownReasons& reasons);

}  // namespace velmar::mql5
