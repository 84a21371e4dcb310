/*
 * Rebuilds the value of each variable kept between ticks from candles, or gives the reason why
 * that fails. classify_kept_variables takes a variable once those it reads are decided, puts their
 * rebuilt values in one candle back, and lets classify choose between a flag and a set of
 * assignments. Both ways tell the latest change by comparing how many candles ago conditions held.
 * Results go to `executor.kept`, where variables visited later read them, so the order of visits
 * matters.
 */
#include "mql5/exec/kept_classification.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>

#include "mql5/exec/exec_state.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/value_algebra.hpp"
#include "mql5/value/value_equality.hpp"
#include "mql5/value/value_registry.hpp"
#include "mql5/value/value_walks.hpp"
#include "support/number_format.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using S = SymbolicSeries;
using C = SymbolicCond;

// The rebuilt value, or why there is none.
using Rebuilt = std::expected<V, std::string>;

// Reasons complete the sentence "the code remembers x (...)".
namespace reasons {
constexpr std::string_view depends_prefix = "it depends on ";
constexpr std::string_view depends_suffix = ", which VELMAR could not rebuild";
constexpr std::string_view own_trades = "it follows the code's own trades or positions";
constexpr std::string_view account = "it follows the account";
constexpr std::string_view unfollowable_value = "it is set from a value VELMAR cannot follow";
constexpr std::string_view flag_conditions = "it is turned on or off by conditions VELMAR cannot follow";
constexpr std::string_view flag_pattern = "it turns on and off in a way VELMAR cannot follow";
constexpr std::string_view running_total = "it is a running count or total";
constexpr std::string_view own_value_condition = "it is set under a condition on its own value";
constexpr std::string_view set_conditions = "it is set by conditions VELMAR cannot follow";
constexpr std::string_view kept_time = "it keeps a time or a value VELMAR cannot follow";
constexpr std::string_view too_many_places = "it is set in too many places";
constexpr std::string_view overlapping_places = "it is set in places VELMAR cannot tell apart";
constexpr std::string_view circle = "it depends on other values kept between ticks in a circle";
}  // namespace reasons

// Counted after cases of equal value are joined. latest_assignment builds (k - 1) * (k - 1)
// comparisons for k assignments, so four already need nine.
constexpr std::size_t max_assignments = 4;

using Table = std::map<std::string, V, std::less<>>;

std::unexpected<std::string> because(std::string_view reason) { return std::unexpected(std::string(reason)); }

bool settled(const C& cond) { return !cond_reasons(cond).has_value(); }

bool is_kept_series_of(const V& value, std::string_view name) {
  const auto* kept = value.series_as<S::KeptVariable>();
  return kept != nullptr && *kept->name == name;
}

// Finds the name at any depth, whereas is_kept_series_of asks whether the value is the variable
// itself.
bool value_references(const V& value, std::string_view name) {
  NameSet refs;
  collect_kept_refs_value(value, refs);
  return refs.contains(name);
}

bool cond_references(const C& cond, std::string_view name) {
  NameSet refs;
  collect_kept_refs_cond(cond, refs);
  return refs.contains(name);
}

// Candles since the condition held, one candle back; 0 for a condition that always holds.
V since(const C& cond) {
  if (cond.is_const(true)) return V::number(0);
  return S(S::CandlesSince{Shared(cond), 1});
}

// The span of a new made-up comparison, named in this thread's value registry.
CondSpan registered_span(std::string_view label, ComparisonOp polarity) {
  std::uint64_t& slot = value_registry_slot();
  // Ids run down from -2: slot 0 gives -2, slot 1 gives -3. Offsets into source text are not
  // negative, so a made-up comparison does not share an id with a written one.
  const std::int64_t id = -2 - static_cast<std::int64_t>(slot);
  ++slot;
  (void)value_registry_insert(value_registry_access(), id, label, polarity);
  return CondSpan{id, id, 0};
}

std::string obstacle_reason(const UnknownReasons& why) {
  // The order sets the priority: a value that depends on both positions and the account is
  // explained by the code's own trades.
  if (why.has_kind(ReasonKind::open_positions) || why.has_kind(ReasonKind::position_choice)) {
    return std::string(reasons::own_trades);
  }
  if (why.has_kind(ReasonKind::account)) return std::string(reasons::account);
  return std::string(reasons::unfollowable_value);
}

// An off flag turning on and an on flag staying on agree, or turning on and off never meet.
bool flag_followable(const C& turn_on, const C& stay_on, const C& turn_off) {
  if (cond_eq(turn_on, stay_on)) return true;
  // With turn_on = A and stay_on = A or B, A leaves the flag on whatever it held before, so
  // turning on wins over turning off.
  if (const auto* either = stay_on.as<C::Or>()) {
    for (const C& member : either->members) {
      if (cond_eq(member, turn_on)) return true;
    }
  }
  return combine_conditions({turn_on, turn_off}, ListKind::and_).is_const(false);
}

// Puts 0 and then 1 in place of the variable's old value to learn when the flag turns on and when
// it stays on. For "if (A) f = 1; if (B) f = 0;" turn_on is A and not B, stay_on is not B, and
// turn_off is B. The flag is then on while turn_on held more recently than B.
Rebuilt rebuild_flag(const V& value, std::string_view name, const std::string& shown) {
  const C on_after = value_as_condition(value, CondSpan{});
  const C turn_on = assume_orders_succeed(substitute_in_cond(on_after, name, V::number(0)));
  const C stay_on = assume_orders_succeed(substitute_in_cond(on_after, name, V::number(1)));
  if (!settled(turn_on) || !settled(stay_on)) return because(reasons::flag_conditions);
  const C turn_off = negate_condition(stay_on);
  if (!flag_followable(turn_on, stay_on, turn_off)) return because(reasons::flag_pattern);
  if (turn_on.is_const(false)) return V::boolean(false);
  // With no way to turn off, it is enough that turn_on has held at some time. A count of candles
  // is at least 0, so the test passes for any such count.
  if (turn_off.is_const(false)) {
    const CondSpan span = registered_span(shown, ComparisonOp::ge);
    return V::condition(compare_values(ComparisonOp::ge, since(turn_on), V::number(0), span));
  }
  const CondSpan span = registered_span(shown, ComparisonOp::lt);
  // The smaller count is the later event: on 3 candles ago and off 7 candles ago gives 3 < 7, so
  // the flag is on.
  return V::condition(compare_values(ComparisonOp::lt, since(turn_on), since(turn_off), span));
}

// The cases that change the variable, those of equal values joined into one.
std::vector<ValueCase> changing_cases(const V& value, std::string_view name) {
  std::vector<ValueCase> cases;
  for (ValueCase& c : value_cases(value)) {
    // A case that leaves the variable as it was is no assignment.
    if (is_kept_series_of(c.value, name)) continue;
    const auto same = std::ranges::find_if(cases, [&](const ValueCase& k) { return value_eq(k.value, c.value); });
    if (same == cases.end()) {
      cases.push_back(std::move(c));
    } else {
      // Setting 5 under A and 5 under B becomes 5 under A or B. Joined this way, the two places
      // count once towards the limit and may overlap, since either gives the same value.
      same->cond = combine_conditions({same->cond, std::move(c.cond)}, ListKind::or_);
    }
  }
  return cases;
}

// Set to v whenever it differs from v: it always holds v after the tick.
bool keeps_in_step(const ValueCase& only, std::string_view name) {
  const C known = assume_orders_succeed(only.cond);
  const auto* cmp = known.as<C::Compare>();
  // The "!=" must be the whole condition. With a second test beside it, the variable could go on
  // differing from the value after the tick.
  if (cmp == nullptr || cmp->op != ComparisonOp::ne) return false;
  return (value_eq(cmp->left, only.value) && is_kept_series_of(cmp->right, name)) ||
         (value_eq(cmp->right, only.value) && is_kept_series_of(cmp->left, name));
}

bool can_be_kept(const V& value) {
  return !value.is<V::DateTime>() && !value_obstacle(value) && !value.is<V::Condition>() && !value.is<V::Select>();
}

std::string assignment_label(const std::string& shown, const V& value) {
  if (const auto* n = value.as<V::Number>()) return shown + " was last set to " + label_number(n->value);
  return shown + " was last set from candles";
}

// The value of the assignment whose condition held most recently.
V latest_assignment(const std::vector<ValueCase>& assignments, const std::string& shown) {
  const SharedText name = shared_text(shown);
  const std::size_t k = assignments.size();
  V result = value_when(assignments[k - 1].cond, assignments[k - 1].value, name);
  // Runs from the last but one down to 0, and not at all for a single assignment.
  for (std::size_t i = k - 1; i-- > 0;) {
    const std::string label = assignment_label(shown, assignments[i].value);
    std::vector<C> more_recent;
    // Each assignment is compared with all the others, not only the later ones. Of three, the
    // first is chosen if since(0) < since(1) and since(0) < since(2).
    for (std::size_t j = 0; j < k; ++j) {
      if (j == i) continue;
      const CondSpan span = registered_span(label, ComparisonOp::lt);
      more_recent.push_back(
          compare_values(ComparisonOp::lt, since(assignments[i].cond), since(assignments[j].cond), span));
    }
    result = select_value(combine_conditions(std::move(more_recent), ListKind::and_),
                          value_when(assignments[i].cond, assignments[i].value, name), result);
  }
  return result;
}

Rebuilt rebuild_assignments(const V& value, std::string_view name, const std::string& shown) {
  std::vector<ValueCase> cases = changing_cases(value, name);
  // Only a value whose every case is the variable itself has none, and that one is a flag.
  if (cases.empty()) return V::boolean(false);
  for (const ValueCase& c : cases) {
    // A new value that reads the old one, such as x + 1, depends on the whole history and not just
    // on the latest assignment.
    if (value_references(c.value, name)) return because(reasons::running_total);
  }
  // This must come before the check on own conditions: "if (x != v) x = v" tests x itself and
  // would be refused there.
  if (cases.size() == 1 && keeps_in_step(cases.front(), name)) return cases.front().value;
  std::vector<ValueCase> assignments;
  for (ValueCase& c : cases) {
    if (cond_references(c.cond, name)) return because(reasons::own_value_condition);
    C known = assume_orders_succeed(c.cond);
    if (!settled(known)) return because(reasons::set_conditions);
    if (!can_be_kept(c.value)) return because(reasons::kept_time);
    assignments.push_back(ValueCase{std::move(known), std::move(c.value)});
  }
  if (assignments.size() > max_assignments) return because(reasons::too_many_places);
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    for (std::size_t j = i + 1; j < assignments.size(); ++j) {
      // Conditions pass only if their conjunction reduces to false. If two could hold on one
      // candle, their counts could be equal and neither would be the more recent.
      if (!combine_conditions({assignments[i].cond, assignments[j].cond}, ListKind::and_).is_const(false)) {
        return because(reasons::overlapping_places);
      }
    }
  }
  return latest_assignment(assignments, shown);
}

// `value` with the rebuilt variables it reads put in; `others` the variables it reads that have
// no rebuilt value.
Rebuilt classify(const V& value, std::string_view name, bool reads_itself, const NameSet& others) {
  const std::string shown = display_name(name);
  // Names only the first variable without a rebuilt value, even if there are several.
  if (!others.empty()) {
    return because(std::string(reasons::depends_prefix) + display_name(*others.begin()) +
                   std::string(reasons::depends_suffix));
  }
  if (const std::optional<UnknownReasons> why = value_obstacle(value)) return because(obstacle_reason(*why));
  // A value that does not read the variable's old one is written anew on each tick, so it is
  // already the answer.
  if (!reads_itself) return value;
  // Flags go first because their cases may overlap or depend on the flag's own value, which
  // rebuild_assignments refuses.
  if (is_flag_value(value, name)) return rebuild_flag(value, name, shown);
  return rebuild_assignments(value, name, shown);
}

void store(KeptTables& kept, const std::string& name, const V& value, Rebuilt outcome) {
  if (!outcome) {
    kept.reasons.insert_or_assign(name, std::move(outcome.error()));
    return;
  }
  // The end form is the value at the end of the tick, with the variable's own old value replaced
  // by the rebuilt one a candle earlier. It has to be built before the next line moves the outcome
  // away.
  kept.end_forms.insert_or_assign(name, substitute_in_value(value, name, shift_value(*outcome, 1)));
  kept.values.insert_or_assign(name, std::move(*outcome));
}

}  // namespace

void classify_kept_variables(Mql5Executor& executor, std::vector<KeptEndValue> input) {
  KeptTables& kept = executor.kept;
  Table pending;
  for (auto& [name, value] : input) pending.insert_or_assign(std::move(name), std::move(value));
  bool progress = true;
  while (!pending.empty() && progress) {
    progress = false;
    // The loop walks a copy because it erases from `pending`. Names come in sorted order: if b
    // reads a, both are done in one pass, but if a reads b, a waits for the next pass.
    const Table visit = pending;
    for (const auto& [name, end_value] : visit) {
      NameSet others;
      collect_kept_refs_value(end_value, others);
      // Reading itself does not hold a variable back; it is only noted for classify.
      const bool reads_itself = others.erase(name) > 0;
      if (std::ranges::any_of(others, [&](const std::string& n) { return pending.contains(n); })) continue;
      pending.erase(name);
      progress = true;
      // A rebuilt variable is read one candle earlier; substituting a name the value does not
      // read would leave it as it is.
      V value = end_value;
      // Names left in `others` after this loop were visited and got a reason instead of a value,
      // which makes classify refuse this variable too.
      for (auto ref = others.begin(); ref != others.end();) {
        const auto rebuilt = kept.values.find(*ref);
        if (rebuilt == kept.values.end()) {
          ++ref;
          continue;
        }
        value = substitute_in_value(value, *ref, shift_value(rebuilt->second, 1));
        ref = others.erase(ref);
      }
      store(kept, name, value, classify(value, name, reads_itself, others));
    }
  }
  // A pass without progress means that each remaining variable reads another remaining one. With a
  // reading b and b reading a, both end here, as does a variable that merely reads one of them.
  for (const auto& [name, value] : pending) kept.reasons.insert_or_assign(name, std::string(reasons::circle));
}

// Walks both branches of each choice and tests the values at the ends, not the conditions of the
// choices. A single 2 among them makes the variable no flag, while a plain 0 or 1 passes like a
// boolean.
bool is_flag_value(const SymbolicValue& value, std::string_view name) {
  std::vector<const V*> todo{&value};
  while (!todo.empty()) {
    const V* v = todo.back();
    todo.pop_back();
    if (const auto* s = v->as<V::Select>()) {
      todo.push_back(&*s->then_value);
      todo.push_back(&*s->else_value);
      continue;
    }
    const auto* n = v->as<V::Number>();
    const bool flag = (n != nullptr && (n->value == 0 || n->value == 1)) || v->is<V::Bool>() ||
                      v->is<V::Condition>() || is_kept_series_of(*v, name);
    if (!flag) return false;
  }
  return true;
}

std::string label_number(double value) {
  if (!std::isfinite(value) || std::trunc(value) != value) return support::format_plain(value);
  // 2^63 is exact as a double, while the largest int64 is not. Values at or above it are clamped
  // before the cast, which would be undefined for them. -2^63 itself fits, hence ">=" above and
  // "<" below.
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (value >= limit) return std::to_string(std::numeric_limits<std::int64_t>::max());
  if (value < -limit) return std::to_string(std::numeric_limits<std::int64_t>::min());
  return std::to_string(static_cast<std::int64_t>(value));
}

}  // namespace velmar::mql5
