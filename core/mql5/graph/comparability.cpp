/*
 * Reduces the two sides of a comparison to sums of series times coefficients plus a constant, then
 * solves for one series against a constant or against another series. The reduction recurses
 * through the calculation tree, and what is not linear is refused with a reason. The resulting
 * plans share one normal form, so a condition on the current candle can be matched with one on the
 * candle before it to recognise a crossing. Coefficients and constants are compared exactly, with
 * no tolerance.
 */
#include "mql5/graph/comparability.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "mql5/value/value_equality.hpp"
#include "mql5/value/value_walks.hpp"
#include "support/coded_error.hpp"

namespace velmar::mql5 {
namespace {

using S = SymbolicSeries;
using V = SymbolicValue;

std::unexpected<FindingText> cannot_compare() {
  return refused("A value VELMAR cannot compare", "It is not a price, an indicator value or a number.");
}

std::unexpected<FindingText> arithmetic_between_series() { return refused_arithmetic("Arithmetic between series"); }

// Adds k to the coefficient of the series, appending it when it is not there yet.
void add_term(std::vector<LinearTerm>& terms, const SymbolicSeries& series, double k) {
  // Merging equal series is what lets close - close cancel. New series go to the end, so the order
  // of first appearance is kept, and it decides which series comes first in a plan.
  const auto same = std::ranges::find_if(terms, [&](const LinearTerm& t) { return series_eq(t.series, series); });
  if (same != terms.end()) {
    same->coefficient += k;
  } else {
    terms.push_back(LinearTerm{series, k});
  }
}

// Covers the terms only; callers have to combine the constants themselves.
void merge_terms(LinearForm& into, const LinearForm& from, double sign) {
  for (const LinearTerm& t : from.terms) add_term(into.terms, t.series, t.coefficient * sign);
}

// Terms that cancelled stay in the list with coefficient 0 until this runs. Callers that count
// terms or divide by a coefficient need it done first.
void erase_zero_terms(std::vector<LinearTerm>& terms) {
  std::erase_if(terms, [](const LinearTerm& t) { return t.coefficient == 0.0; });
}

StepOutcome<LinearForm> combine(CalcOp op, LinearForm a, LinearForm b) {
  if (op == "+" || op == "-") {
    const double sign = op == "+" ? 1.0 : -1.0;
    merge_terms(a, b, sign);
    a.constant = op == "+" ? a.constant + b.constant : a.constant - b.constant;
    return a;
  }
  if (op == "*") {
    // A product stays linear only while one side is a plain number; close * open is refused here.
    if (!b.terms.empty() && !a.terms.empty()) return arithmetic_between_series();
    // For 2 * (close + 3) the series side is b and the factor is 2, giving 2 * close + 6. If
    // neither side has terms, a is used and only the constants are multiplied.
    LinearForm& series_side = b.terms.empty() ? a : b;
    const double factor = b.terms.empty() ? b.constant : a.constant;
    for (LinearTerm& t : series_side.terms) t.coefficient *= factor;
    series_side.constant = a.constant * b.constant;
    return std::move(series_side);
  }
  // A divisor that contains a series or is zero falls through to the refusal below.
  if (op == "/" && b.terms.empty() && b.constant != 0.0) {
    for (LinearTerm& t : a.terms) t.coefficient /= b.constant;
    a.constant /= b.constant;
    return a;
  }
  return arithmetic_between_series();
}

bool is_arithmetic(CalcOp op) { return op == "+" || op == "-" || op == "*" || op == "/"; }

const S::TimePart* time_part(const SymbolicSeries& series, TimePartKind part) {
  const auto* t = series.as<S::TimePart>();
  return t != nullptr && t->part == part ? t : nullptr;
}

bool holds_price(const std::vector<LinearTerm>& terms, PriceField field) {
  return std::ranges::any_of(terms, [&](const LinearTerm& t) {
    const auto* p = t.series.as<S::Price>();
    return p != nullptr && p->field == field;
  });
}

// hour × 60q + minute × q on one clock and shift becomes minute-of-the-day × q.
void join_minutes_of_day(std::vector<LinearTerm>& terms) {
  // The index moves on only when nothing was joined, since a join removes entries and shifts
  // others into this place. Each join takes out two terms and adds at most one, so the loop ends.
  for (std::size_t i = 0; i < terms.size();) {
    const S::TimePart* hour = time_part(terms[i].series, TimePartKind::hour);
    const auto minute = hour == nullptr ? terms.end() : std::ranges::find_if(terms, [&](const LinearTerm& t) {
      const S::TimePart* m = time_part(t.series, TimePartKind::minute);
      return m != nullptr && m->shift == hour->shift && m->utc == hour->utc;
    });
    // The ratio must be exactly 60: hour * 60 + minute joins with q = 1 and hour * 3600 + minute *
    // 60 with q = 60, while hour * 100 + minute stays as two terms.
    if (minute == terms.end() || terms[i].coefficient != 60.0 * minute->coefficient) {
      ++i;
      continue;
    }
    // Taken before the erasing, because hour and minute both point into the vector and are no
    // longer valid afterwards.
    const double q = minute->coefficient;
    const SymbolicSeries of_day = S::TimePart{hour->shift, TimePartKind::minute_of_day, hour->utc};
    const auto j = static_cast<std::size_t>(minute - terms.begin());
    // The higher index goes first, so that the lower one still points at the right term.
    terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
    terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(std::min(i, j)));
    add_term(terms, of_day, q);
    i = std::min(i, j);
  }
  // A join can cancel a minute-of-the-day term that was already there, as in hour * 60 + minute -
  // minute of the day, which leaves a zero to clear.
  erase_zero_terms(terms);
}

// Relies on a shifted series still being a series; the result is dereferenced without a check.
SymbolicSeries one_candle_earlier(const SymbolicSeries& series) {
  return *shift_value(V(series), 1).as<SymbolicSeries>();
}

bool is_time_part(const std::optional<SymbolicSeries>& series) { return series && series->is<S::TimePart>(); }

// Two absent series count as the same, which lets plans against a constant match each other.
bool same_series(const std::optional<SymbolicSeries>& a, const std::optional<SymbolicSeries>& b) {
  return a.has_value() == b.has_value() && (!a || series_eq(*a, *b));
}

bool is_less(ComparisonOp op) { return op == ComparisonOp::lt || op == ComparisonOp::le; }
bool is_greater(ComparisonOp op) { return op == ComparisonOp::gt || op == ComparisonOp::ge; }

// A choice contributes the series of its two values but not those of its condition. A series used
// twice is listed twice.
void collect_leaves(const SymbolicValue& value, std::vector<SymbolicSeries>& leaves) {
  if (const auto* series = value.as<SymbolicSeries>()) {
    leaves.push_back(*series);
  } else if (const auto* calc = value.as<V::Calc>()) {
    collect_leaves(calc->left(), leaves);
    collect_leaves(calc->right(), leaves);
  } else if (const auto* choice = value.as<V::Select>()) {
    collect_leaves(*choice->then_value, leaves);
    collect_leaves(*choice->else_value, leaves);
  }
}

}  // namespace

// The operator that holds after the two sides are swapped or both are multiplied by a negative
// number. Equals and not-equals read the same both ways.
ComparisonOp mirrored(ComparisonOp op) {
  switch (op) {
    case ComparisonOp::lt:
      return ComparisonOp::gt;
    case ComparisonOp::le:
      return ComparisonOp::ge;
    case ComparisonOp::gt:
      return ComparisonOp::lt;
    case ComparisonOp::ge:
      return ComparisonOp::le;
    default:
      return op;
  }
}

// Gives the linear form of a value, calling itself for both sides of a calculation. A truth value
// counts as 1 or 0, and a series starts as itself times 1 with constant 0.
StepOutcome<LinearForm> check_comparable(const SymbolicValue& value) {
  if (const auto* n = value.as<V::Number>()) return LinearForm{{}, n->value};
  if (const auto* b = value.as<V::Bool>()) return LinearForm{{}, b->value ? 1.0 : 0.0};
  if (const auto* series = value.as<SymbolicSeries>()) return LinearForm{{LinearTerm{*series, 1.0}}, 0.0};
  const auto* calc = value.as<V::Calc>();
  if (calc == nullptr || !is_arithmetic(calc->op())) return cannot_compare();
  VELMAR_TRY(LinearForm left, check_comparable(calc->left()));
  VELMAR_TRY(LinearForm right, check_comparable(calc->right()));
  return combine(calc->op(), std::move(left), std::move(right));
}

StepOutcome<ComparisonPlan> explain_comparison(ComparisonOp op, const SymbolicValue& left, const SymbolicValue& right) {
  VELMAR_TRY(LinearForm d, check_comparable(left));
  VELMAR_TRY(const LinearForm b, check_comparable(right));
  // Everything moves to the left, so the comparison becomes d + c against 0. merge_terms leaves
  // the constants alone, hence the separate c.
  merge_terms(d, b, -1.0);
  const double c = d.constant - b.constant;
  erase_zero_terms(d.terms);

  // Looked at after cancelled terms are gone, so a bid that drops out does not count, and before
  // the equality check, so the spread gets its own explanation whatever the operator.
  if (holds_price(d.terms, PriceField::bid) && holds_price(d.terms, PriceField::ask)) {
    return refused("The bid/ask spread",
                   "VELMAR candles have no bid and ask. Costs are the slippage and the fee set in Engine.");
  }
  // Must run before the terms are counted: hour * 60 + minute would otherwise be two series and be
  // refused.
  join_minutes_of_day(d.terms);
  if (op == ComparisonOp::eq || op == ComparisonOp::ne) {
    return refused("A comparison with equals",
                   "VELMAR conditions are greater than, less than and crossings. Two prices are almost never exactly "
                   "equal.");
  }
  if (d.terms.empty()) return refused("A comparison between constants", "It does not depend on candles.");
  if (d.terms.size() == 1) {
    const LinearTerm& t = d.terms[0];
    // Dividing by a negative coefficient turns the operator round: 10 - 2 * close > 0 has
    // coefficient -2 and c = 10, so it becomes close < 5.
    return ComparisonPlan{t.series, std::nullopt, -c / t.coefficient, t.coefficient > 0 ? op : mirrored(op)};
  }
  // Two series can be compared only if their coefficients are opposite and no constant is left: 2
  // * close > 2 * open becomes close > open, but high > low + 5 is refused.
  if (d.terms.size() == 2 && c == 0.0 && d.terms[0].coefficient == -d.terms[1].coefficient) {
    const LinearTerm& first = d.terms[0];
    return ComparisonPlan{first.series, d.terms[1].series, 0.0, first.coefficient > 0 ? op : mirrored(op)};
  }
  return arithmetic_between_series();
}

// The answer has one entry per member at the same index. A member that is no comparison, or one
// that is refused, leaves an empty entry, and the reason for the refusal is dropped.
std::vector<std::optional<ComparisonPlan>> normalize_members(const std::vector<SymbolicCond>& members) {
  std::vector<std::optional<ComparisonPlan>> plans;
  plans.reserve(members.size());
  for (const SymbolicCond& member : members) {
    std::optional<ComparisonPlan> plan;
    if (const auto* comparison = member.as<SymbolicCond::Compare>()) {
      if (auto explained = explain_comparison(comparison->op, comparison->left, comparison->right)) {
        plan = *std::move(explained);
      }
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

CrossingResult crossing_pair(const ComparisonPlan& now, const ComparisonPlan& earlier) {
  const CrossingResult none;
  if (is_time_part(now.first) || is_time_part(now.second) || is_time_part(earlier.first) ||
      is_time_part(earlier.second)) {
    return none;
  }
  // What the earlier plan has to contain: the series of the current plan moved back by one candle.
  // A plan against a constant has no second series to move.
  const std::optional<SymbolicSeries> l1 = one_candle_earlier(now.first);
  const std::optional<SymbolicSeries> r1 = now.second ? std::optional(one_candle_earlier(*now.second)) : std::nullopt;

  ComparisonOp o = earlier.op;
  // The earlier condition may be written the other way round: ma[1] >= close[1] is read as
  // close[1] <= ma[1]. A plan against a constant has no second series and cannot be swapped like
  // this.
  if (!(same_series(earlier.first, l1) && same_series(earlier.second, r1))) {
    if (!earlier.second || !same_series(earlier.second, l1) || !same_series(earlier.first, r1)) return none;
    o = mirrored(earlier.op);
  }
  // Both candles must be measured against the same level; above 30 now and below 25 before is not
  // one crossing.
  if (now.constant != earlier.constant) return none;

  const ComparisonOp f = now.op;
  // The two conditions must lie on opposite sides. The flag is true only for the pair that is
  // strict now and allows equality before, such as < with an earlier >=; other pairs still count
  // as a crossing, with the flag false.
  if (is_less(f) && is_greater(o)) return {Crossing::below, f == ComparisonOp::lt && o == ComparisonOp::ge};
  if (is_greater(f) && is_less(o)) return {Crossing::above, f == ComparisonOp::gt && o == ComparisonOp::le};
  return none;
}

std::vector<SymbolicSeries> series_leaves(const SymbolicValue& value) {
  std::vector<SymbolicSeries> leaves;
  collect_leaves(value, leaves);
  return leaves;
}

}  // namespace velmar::mql5
