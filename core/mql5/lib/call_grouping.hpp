#pragma once
// The trade calls of a run folded into one entry and one exit condition: the leaves of their
// conditions gathered by place in the code, the parts that can become nodes kept, the calls
// with nothing buildable left out with the reason why, and the closes that count as exits.
//   SpanMap leaves;
//   for (const TradeCall& buy : buys) gather_span_leaves(buy.cond, true, leaves);
//   CallGroup entry = group_calls(buys, outcomes);  // entry.joined: the Or of what can be built
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "mql5/exec/trade_calls.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/reasons.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// The place of a leaf in the code, by start then end; the call path is not part of it.
struct SpanKey {
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend auto operator<=>(const SpanKey&, const SpanKey&) = default;
};
[[nodiscard]] inline SpanKey key_of(const CondSpan& span) { return SpanKey{span.start, span.end}; }

struct LeafComparison {
  SymbolicValue left;
  SymbolicValue right;
  ComparisonOp op = ComparisonOp::lt;
};

// What the conditions of the calls hold at one place: each comparison met there on each path,
// whether an unknown part was met, and whether a buy's condition reached it.
struct SpanLeaves {
  std::vector<LeafComparison> comparisons;
  bool unknown = false;
  UnknownReasons reasons;
  bool in_buy = false;
};
using SpanMap = std::map<SpanKey, SpanLeaves>;

// The comparison built at each place, or why not.
using ComparisonOutcomes = std::map<SpanKey, SeriesOutcome>;

struct CallGroup {
  SymbolicCond joined = SymbolicCond::constant(true);
  std::vector<std::size_t> kept;      // positions in the calls given, ascending
  std::vector<std::size_t> left_out;  // likewise
};

// Every Compare and Unknown leaf, depth first in member order, through Not, And and Or.
void for_each_leaf(const SymbolicCond& cond, const std::function<void(const SymbolicCond&)>& visit);

void gather_span_leaves(const SymbolicCond& cond, bool in_buy, SpanMap& map);

// The spans of the Compare leaves in visiting order, repeats kept.
[[nodiscard]] std::vector<SpanKey> comparison_spans(const SymbolicCond& cond);

// True when a side of some comparison reads candle prices or indicators.
[[nodiscard]] bool reads_candles(const SymbolicCond& cond);

// The condition with what cannot become a node replaced by a constant: an unbuilt comparison by
// true, an order check by what it gives when the order succeeds, any other unknown by true.
[[nodiscard]] SymbolicCond keep_buildable(const SymbolicCond& cond, const ComparisonOutcomes& outcomes);

// The calls whose kept condition is not constant, joined with Or; the others left out.
[[nodiscard]] CallGroup group_calls(const std::vector<TradeCall>& calls, const ComparisonOutcomes& outcomes);

// Why a left-out call has nothing to build: "On the way to it: ..." or "Nothing on the way ...".
[[nodiscard]] std::string left_out_reason(const TradeCall& call, const ComparisonOutcomes& outcomes, bool is_buy);

// A close that is not limited to positions other than buys.
[[nodiscard]] bool close_is_exit(const TradeCall& call);

// The calls at the positions, in order.
[[nodiscard]] std::vector<TradeCall> calls_at(const std::vector<TradeCall>& calls,
                                              const std::vector<std::size_t>& positions);

}  // namespace velmar::mql5
