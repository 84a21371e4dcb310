// Assignments: plain and compound, with the declared type of the target and the notes the run
// keeps of writes to variables kept between ticks.
#include "mql5/exec/builtin_arguments.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/internal/evaluation.hpp"
#include "mql5/exec/kept_assignments.hpp"
#include "mql5/exec/source_text.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/exec/variables.hpp"

namespace velmar::mql5::internal {
namespace {

using V = SymbolicValue;

// Compares the source text under the two spans, not the trees.
bool same_text(const Mql5Executor& executor, const Mql5Expr& a, const Mql5Expr& b) {
  return span_text(executor.source, a.span.start, a.span.end) == span_text(executor.source, b.span.start, b.span.end);
}


// A counter of the day's entries keeps counting when the code sets it to 0 or to the count of
// open positions.
V keep_entries_today(const Mql5Executor& executor, const Place& place, V value) {
  // Only a global whose kept value is a count of the day's entries gets special treatment; locals
  // and other globals take the new value unchanged.
  if (!place.is_global()) return value;
  const auto kept = executor.kept.values.find(place.name);
  if (kept == executor.kept.values.end() || kept->second.series_as<SymbolicSeries::EntriesToday>() == nullptr) {
    return value;
  }
  const auto* n = value.as<V::Number>();
  const auto* u = value.as<V::Unknown>();
  // For a reset to 0, the kept series is returned in place of the 0, so the write that follows
  // does not wipe out the count.
  if ((n != nullptr && n->value == 0) || (u != nullptr && all_reasons_open_positions(u->reasons))) {
    return kept->second;
  }
  return value;
}

}  // namespace

// True for n += 1 and n = n + 1. The order matters: n = 1 + n is not a step, because the left
// operand must repeat the target.
bool assignment_step(const Mql5Executor& executor, const expr::Assign& assign) {
  if (assign.op) return *assign.op == "+" && is_number_literal(*assign.value, 1);
  const auto* sum = assign.value->as<expr::Binary>();
  return sum != nullptr && sum->op == "+" && is_number_literal(*sum->right, 1) &&
         same_text(executor, *sum->left, *assign.target);
}

SymbolicValue eval_assign(Mql5Executor& executor, const Mql5Expr& expr, const expr::Assign& assign) {
  const bool step = assignment_step(executor, assign);
  V value;
  if (assign.op) {
    // For a compound assignment the right side is evaluated before the current value of the target
    // is read, so its side effects are seen by that read.
    const V right = eval_expr(executor, *assign.value);
    const V left = eval_expr(executor, *assign.target);
    value = apply_operator(*assign.op, left, right);
  } else {
    value = eval_expr(executor, *assign.value);
  }
  if (const std::optional<std::string_view> type = type_of(executor, *assign.target)) {
    // The cast comes before the notes and the write, so both see the value as the declared type
    // holds it.
    value = cast_to_type(*type, value);
  }
  // The index is evaluated for its effects alone, even when no place can be resolved below.
  if (const auto* element = assign.target->as<expr::Index>()) (void)eval_expr(executor, *element->index);
  const std::optional<Place> place = resolve_place(executor, *assign.target);
  if (!place) return value;
  if (executor.discovery && place->is_global() && executor.kept.variables.contains(kept_base_name(place->name))) {
    // try_emplace keeps the span of the first assignment to each place.
    executor.run.kept_places.try_emplace(place->name, expr.span);
  }
  // Recorded before keep_entries_today can swap the value, so the note holds what the code
  // assigned.
  record_kept_assignment(executor, *place, step, value, expr.span);
  value = keep_entries_today(executor, *place, std::move(value));
  write_place(executor, *place, value);
  return value;
}

}  // namespace velmar::mql5::internal
