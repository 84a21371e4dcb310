/*
 * Sorts each write to a kept global into a counted increment, a reset or some other write, and
 * finds the clock whose new day triggers a reset. record_kept_assignment filters the writes,
 * outcome_of picks the case, and a reset searches the path condition for a day test. Results add
 * up in the executor's record for the variable's full name, so a reset clock survives only while
 * the resets agree.
 */
#include "mql5/exec/kept_assignments.hpp"

#include <vector>

#include "mql5/exec/executor.hpp"
#include "mql5/exec/variable_access.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using C = SymbolicCond;

std::string_view drop_trailing_brackets(std::string_view name) {
  while (name.ends_with("[]")) name.remove_suffix(2);
  return name;
}

enum class Outcome : std::uint8_t { count, reset, other };

// `counted` wins over the value: a counted step that happens to give 0 is still an increment.
// Without it, 0 is a reset, and so is an unknown whose reasons are all open_positions; one reason
// of another kind makes it `other`.
Outcome outcome_of(bool counted, const V& value) {
  if (const auto* n = value.as<V::Number>(); n != nullptr && n->value == 0) {
    return counted ? Outcome::count : Outcome::reset;
  }
  if (counted) return Outcome::count;
  const std::optional<UnknownReasons> reasons = value_obstacle(value);
  return reasons && reasons->all_of_kind(ReasonKind::open_positions) ? Outcome::reset : Outcome::other;
}

// The clock of a side that marks the day: midnight of the current date, or the day of the month.
std::optional<std::uint8_t> day_mark_clock(const V& side) {
  // Only an offset of 0 marks the day: 3600, an hour past midnight, does not.
  if (const auto* d = side.as<V::DateTime>(); d != nullptr && !d->from_now && d->offset == 0) {
    return d->utc ? utc_clock : server_clock;
  }
  if (const auto* t = side.series_as<SymbolicSeries::TimePart>(); t != nullptr && t->part == TimePartKind::day_of_month) {
    return t->utc ? utc_clock : server_clock;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> day_test_clock(const C::Compare& cmp) {
  if (cmp.op != ComparisonOp::eq && cmp.op != ComparisonOp::ne) return std::nullopt;
  const auto kept = [](const V& v) { return v.series_as<SymbolicSeries::KeptVariable>() != nullptr; };
  // The kept variable may stand on either side. If it is on the left but the right side marks no
  // day, the other direction is still tried.
  if (kept(cmp.left)) {
    if (const auto clock = day_mark_clock(cmp.right)) return clock;
  }
  if (kept(cmp.right)) return day_mark_clock(cmp.left);
  return std::nullopt;
}

void apply_reset(KeptAssignment& record, std::uint8_t clock) {
  // Disagreement sticks: a server reset then a UTC one gives unrecognised_clock, and a further
  // server reset differs from that and leaves it so.
  if (record.reset_clock == no_reset_yet) {
    record.reset_clock = clock;
  } else if (record.reset_clock != clock) {
    record.reset_clock = unrecognised_clock;
  }
}

}  // namespace

std::string_view kept_base_name(std::string_view name) {
  // For "book.rows[]" this gives "book.rows" and then "rows". Brackets elsewhere stay: "x[]y" is
  // returned whole.
  name = drop_trailing_brackets(name);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return drop_trailing_brackets(name);
}

void record_kept_assignment(Mql5Executor& executor, const Place& target, bool step_of_one, const SymbolicValue& value,
                            ByteSpan place) {
  if (!target.is_global() || !executor.discovery) return;
  if (!executor.kept.variables.contains(kept_base_name(target.name))) return;
  // The record is created here, after the filters, so a variable without a qualifying write has no
  // entry.
  KeptAssignment& record = executor.kept.assignments[target.name];
  switch (outcome_of(step_of_one && executor.opening_order, value)) {
    case Outcome::count:
      ++record.count;
      if (!record.first_place) record.first_place = place;
      break;
    case Outcome::reset: {
      std::uint8_t clock = unrecognised_clock;
      reset_clock(path_condition(executor.state), clock);
      apply_reset(record, clock);
      break;
    }
    case Outcome::other:
      record.set_otherwise = true;
      break;
  }
}

void reset_clock(const SymbolicCond& cond, std::uint8_t& clock) {
  // Depth first without recursion: conditions may nest deeper than the stack allows.
  std::vector<const C*> todo{&cond};
  while (!todo.empty() && clock == unrecognised_clock) {
    const C* c = todo.back();
    todo.pop_back();
    if (const auto* cmp = c->as<C::Compare>()) {
      if (const auto found = day_test_clock(*cmp)) clock = *found;
    } else if (const auto* n = c->as<C::Not>()) {
      // Negation is looked through, because "==" and "!=" count alike as day tests.
      todo.push_back(&*n->inner);
    } else if (const auto* members = c->list_members()) {
      // Members are pushed last to first so that the first one is popped first, which makes the
      // first day test in written order decide.
      for (auto m = members->rbegin(); m != members->rend(); ++m) todo.push_back(&*m);
    }
  }
}

bool keep_for_classification(const NameSet& kept_variables,
                             const std::map<std::string, SymbolicValue, std::less<>>& kept_values,
                             std::string_view name) {
  // The kept set is asked by base name but the values by full name, so a value stored for "trades"
  // does not cover "trades[]".
  return kept_variables.contains(kept_base_name(name)) && !kept_values.contains(name);
}

}  // namespace velmar::mql5
