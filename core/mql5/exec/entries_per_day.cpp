/*
 * Finds a comparison that caps the number of the day's entries and splits it from the rest of a
 * condition. Each top-level member is normalized to "count op number", turned into a whole number
 * of entries and accepted if it is in range. The first accepted member becomes the limit and the
 * others are joined again, so limit and remainder together mean what the condition did.
 */
#include "mql5/exec/entries_per_day.hpp"

#include <cmath>
#include <utility>

#include "mql5/value/condition_algebra.hpp"

namespace velmar::mql5 {
namespace {

using C = SymbolicCond;
using V = SymbolicValue;
using S = SymbolicSeries;

// The upper bound also keeps the later cast to a 32-bit integer in range.
constexpr double max_entries = 1000.0;

// The operator with its sides swapped: a < b is b > a.
ComparisonOp mirrored(ComparisonOp op) {
  switch (op) {
    case ComparisonOp::lt: return ComparisonOp::gt;
    case ComparisonOp::le: return ComparisonOp::ge;
    case ComparisonOp::gt: return ComparisonOp::lt;
    case ComparisonOp::ge: return ComparisonOp::le;
    case ComparisonOp::eq:
    case ComparisonOp::ne: return op;
  }
  return op;
}

// A comparison read as "count op number".
struct CountComparison {
  ComparisonOp op;
  double number;
  bool utc;
};

// Tries the count on the left, then on the right with the operator mirrored: 3 > count is read as
// count < 3.
std::optional<CountComparison> count_comparison(const C::Compare& c) {
  const auto* number_right = c.right.as<V::Number>();
  if (const auto* count = c.left.series_as<S::EntriesToday>(); count != nullptr && number_right != nullptr)
    return CountComparison{c.op, number_right->value, count->flag == 1};
  const auto* number_left = c.left.as<V::Number>();
  if (const auto* count = c.right.series_as<S::EntriesToday>(); count != nullptr && number_left != nullptr)
    return CountComparison{mirrored(c.op), number_left->value, count->flag == 1};
  return std::nullopt;
}

// The most entries a day that "count op n" lets through; 0 when it caps nothing.
double entries_allowed(ComparisonOp op, double n) {
  if (op == ComparisonOp::lt) return std::ceil(n);
  if (op == ComparisonOp::le) return std::floor(n) + 1.0;
  return 0.0;
}

std::optional<DayEntryLimit> limit_of(const C& member) {
  const auto* compare = member.as<C::Compare>();
  if (compare == nullptr) return std::nullopt;
  const std::optional<CountComparison> count = count_comparison(*compare);
  if (!count) return std::nullopt;
  const double entries = entries_allowed(count->op, count->number);
  if (!(entries >= 1.0 && entries <= max_entries)) return std::nullopt;  // NaN included
  return DayEntryLimit{static_cast<std::uint32_t>(entries), compare->span, count->utc};
}

}  // namespace

EntriesPerDay extract_entries_per_day(const SymbolicCond& cond) {
  // Only a top-level And is split, since each of its members must hold. Anything else, an Or
  // included, is treated as a single member.
  const std::vector<C>* and_members = cond.is<C::And>() ? cond.list_members() : nullptr;
  const std::vector<C> members = and_members != nullptr ? *and_members : std::vector<C>{cond};
  std::vector<C> remaining;
  std::optional<DayEntryLimit> limit;
  for (const C& member : members) {
    // Once a limit is set, the test short-circuits and later caps stay in the condition.
    if (!limit && (limit = limit_of(member))) continue;
    remaining.push_back(member);
  }
  if (!limit) return EntriesPerDay{cond, std::nullopt};
  return EntriesPerDay{combine_conditions(std::move(remaining), ListKind::and_), limit};
}

// Limits are appended, one for each buy and empty when there is none, so they line up with the
// returned buys only if `limits` starts out empty.
std::vector<TradeCall> day_limits_of_buys(const std::vector<TradeCall>& calls,
                                          std::vector<std::optional<DayEntryLimit>>& limits) {
  std::vector<TradeCall> buys;
  for (const TradeCall& call : calls) {
    if (call.kind != TradeCallKind::buy) continue;
    EntriesPerDay found = extract_entries_per_day(call.cond);
    limits.push_back(found.limit);
    TradeCall buy = call;
    buy.cond = std::move(found.remaining);
    buys.push_back(std::move(buy));
  }
  return buys;
}

}  // namespace velmar::mql5
