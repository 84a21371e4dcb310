#pragma once
// Comparisons reduced to what the graph can build: one series against a fixed level or against
// another series, with greater-than and less-than; two such comparisons one candle apart read as
// a crossing; and the plain series inside a value.
//   StepOutcome<ComparisonPlan> plan = explain_comparison(ComparisonOp::lt, num(70), rsi);  // RSI > 70
//   crossing_pair(fast_above_slow, earlier_fast_at_or_below_slow);  // {Crossing::above, exact}
//   series_leaves(binary_value("+", close, open)).size();           // 2
#include <cstdint>
#include <optional>
#include <vector>

#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// The operator that holds when the two sides change places: "<" and ">", "<=" and ">="; "==" and
// "!=" stay.
[[nodiscard]] ComparisonOp mirrored(ComparisonOp op);

struct LinearTerm {
  SymbolicSeries series;
  double coefficient = 0.0;
};
// A value as a weighted sum of series plus a constant; no series twice, in order of first use.
struct LinearForm {
  std::vector<LinearTerm> terms;
  double constant = 0.0;
};

// Without a second series: first `op` constant; with one: first `op` second and a constant of 0.
struct ComparisonPlan {
  SymbolicSeries first;
  std::optional<SymbolicSeries> second;
  double constant = 0.0;
  ComparisonOp op = ComparisonOp::gt;  // never "==" or "!="
};

enum class Crossing : std::uint8_t { below, above, none };
struct CrossingResult {
  Crossing direction = Crossing::none;
  bool exact = false;  // strictly beyond now, at or on the other side one candle earlier
};

// The value as a linear form of its series: numbers, true or false, series, and sums,
// differences, products and quotients of those with a constant.
[[nodiscard]] StepOutcome<LinearForm> check_comparable(const SymbolicValue& value);

// left `op` right as one series against a level or another series, when simple algebra allows.
[[nodiscard]] StepOutcome<ComparisonPlan> explain_comparison(ComparisonOp op, const SymbolicValue& left,
                                                             const SymbolicValue& right);

// For each member of an And, the plan of a comparison that explain_comparison accepts, or none.
[[nodiscard]] std::vector<std::optional<ComparisonPlan>> normalize_members(const std::vector<SymbolicCond>& members);

// Whether `earlier`, about the series of `now` one candle further back, says the opposite.
[[nodiscard]] CrossingResult crossing_pair(const ComparisonPlan& now, const ComparisonPlan& earlier);

// The series of a value through its calculations and both branches of its choices, repeats kept.
[[nodiscard]] std::vector<SymbolicSeries> series_leaves(const SymbolicValue& value);

}  // namespace velmar::mql5
