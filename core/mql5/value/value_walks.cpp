/*
 * Walks trees of symbolic values and conditions by recursion: the value and condition functions of
 * a pair call each other, because a choice holds a condition and a comparison holds two values.
 * The rewriting walks return a new tree and leave their argument alone. Shifting rebuilds nodes as
 * they are, while substituting goes through the folding builders, so its result can be simpler
 * than its input. The collectors add to a set owned by the caller, and no state is kept between
 * calls.
 */
#include "mql5/value/value_walks.hpp"

#include <algorithm>
#include <utility>

#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/internal/saturating.hpp"
#include "mql5/value/internal/value_helpers.hpp"
#include "mql5/value/value_algebra.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using S = SymbolicSeries;
using C = SymbolicCond;
using internal::map_members;
using internal::Overloaded;

// `kind` is taken by value, so the shift changes on a copy and `series` keeps its own.
SymbolicSeries shift_series(const SymbolicSeries& series, std::int64_t candles) {
  return std::visit(
      [candles](auto kind) -> SymbolicSeries {
        // Tested at compile time for each series kind: one without a `shift` member passes through
        // unchanged, so a new kind that names its offset differently would silently stay put.
        if constexpr (requires { kind.shift; }) kind.shift = internal::add_shift(kind.shift, candles);
        return kind;
      },
      series.variant());
}

bool any_member(const std::vector<C>& members, bool (*f)(const C&)) { return std::ranges::any_of(members, f); }

}  // namespace

V shift_value(const V& value, std::int64_t candles) {
  return std::visit(Overloaded{
                        [&](const S& s) -> V { return shift_series(s, candles); },
                        [&](const V::Calc& c) -> V {
                          // Built directly rather than with binary_value, so nothing folds here.
                          // close[1] - open[2] moved by 2 becomes close[3] - open[4].
                          return V::Calc(c.op(), shift_value(c.left(), candles), shift_value(c.right(), candles));
                        },
                        [&](const V::Condition& c) -> V { return V::condition(shift_condition(*c.cond, candles)); },
                        [&](const V::Select& s) -> V {
                          // The condition moves together with both branches; otherwise a later
                          // candle's test would pick between earlier values.
                          return V::Select{Shared(shift_condition(*s.cond, candles)),
                                           Shared(shift_value(*s.then_value, candles)),
                                           Shared(shift_value(*s.else_value, candles))};
                        },
                        [&](V::DateTime d) -> V {
                          d.candles_back = internal::add_shift(d.candles_back, candles);
                          return d;
                        },
                        [&](const auto&) { return value; },
                    },
                    value.variant());
}

C shift_condition(const C& cond, std::int64_t candles) {
  if (const auto* cmp = cond.as<C::Compare>()) {
    // The span is carried over, so only the operands differ from the comparison passed in.
    return C::Compare{shift_value(cmp->left, candles), shift_value(cmp->right, candles), cmp->span, cmp->op};
  }
  if (const auto* n = cond.as<C::Not>()) return C::Not{Shared(shift_condition(*n->inner, candles))};
  if (const auto* members = cond.list_members()) {
    return internal::list_of(internal::list_kind(cond),
                             map_members(*members, [&](const C& m) { return shift_condition(m, candles); }));
  }
  return cond;
}

// The replacement is put in as given and not walked again, so one that itself mentions `name` does
// not recurse without end.
V substitute_in_value(const V& value, std::string_view name, const V& replacement) {
  const auto substitute = [&](const V& v) { return substitute_in_value(v, name, replacement); };
  return std::visit(
      Overloaded{
          [&](const S& s) -> V {
            const auto* kept = s.as<S::KeptVariable>();
            // Other series, including a value-when whose inside mentions the variable, are
            // returned whole.
            return kept != nullptr && *kept->name == name ? replacement : value;
          },
          [&](const V::Calc& c) -> V { return binary_value(c.op(), substitute(c.left()), substitute(c.right())); },
          [&](const V::Condition& c) -> V {
            C substituted = substitute_in_cond(*c.cond, name, replacement);
            // A condition that folds to a constant becomes a plain boolean, so the calculation or
            // choice around it sees a known value. With count = 2, count > 1 becomes true.
            if (const auto* k = substituted.as<C::Const>()) return V::boolean(k->value);
            return V::condition(std::move(substituted));
          },
          [&](const V::Select& s) -> V {
            // All three parts are substituted before select_value sees them, so a condition that
            // became known can drop a branch: count > 1 ? close : 0 with count = 0 gives 0.
            return select_value(substitute_in_cond(*s.cond, name, replacement), substitute(*s.then_value),
                                substitute(*s.else_value));
          },
          [&](const auto&) { return value; },
      },
      value.variant());
}

C substitute_in_cond(const C& cond, std::string_view name, const V& replacement) {
  if (const auto* cmp = cond.as<C::Compare>()) {
    return compare_values(cmp->op, substitute_in_value(cmp->left, name, replacement),
                          substitute_in_value(cmp->right, name, replacement), cmp->span);
  }
  if (const auto* n = cond.as<C::Not>()) return negate_condition(substitute_in_cond(*n->inner, name, replacement));
  if (const auto* members = cond.list_members()) {
    // Members are folded first and combined afterwards, so a known one can vanish: with count = 2,
    // `count > 1 and X` leaves X.
    return combine_conditions(
        map_members(*members, [&](const C& m) { return substitute_in_cond(m, name, replacement); }),
        internal::list_kind(cond));
  }
  return cond;
}

bool value_reads_series(const V& value) {
  return std::visit(
      Overloaded{
          [](const S& s) {
            // Kinds not named here count as reading candles, so a new one is true until it gets
            // its own handler. A candles-since follows its condition alone: one that tests the
            // hour gives false.
            return std::visit(
                Overloaded{
                    [](const S::TimePart&) { return false; }, [](const S::KeptVariable&) { return false; },
                    [](const S::EntriesToday&) { return false; },
                    [](const S::CandlesSince& c) { return cond_reads_series(*c.cond); },
                    [](const S::ValueWhen& w) { return cond_reads_series(*w.cond) || value_reads_series(*w.value); },
                    [](const auto&) { return true; },  // prices, indicators, extremes
                },
                s.variant());
          },
          [](const V::Calc& c) { return value_reads_series(c.left()) || value_reads_series(c.right()); },
          [](const V::Condition& c) { return cond_reads_series(*c.cond); },
          [](const V::Select& s) {
            return cond_reads_series(*s.cond) || value_reads_series(*s.then_value) || value_reads_series(*s.else_value);
          },
          [](const auto&) { return false; },
      },
      value.variant());
}

// Constants and unknowns reach the last line and count as reading nothing.
bool cond_reads_series(const C& cond) {
  if (const auto* n = cond.as<C::Not>()) return cond_reads_series(*n->inner);
  if (const auto* members = cond.list_members()) return any_member(*members, cond_reads_series);
  if (const auto* cmp = cond.as<C::Compare>()) return value_reads_series(cmp->left) || value_reads_series(cmp->right);
  return false;
}

bool contains_price_series(const V& value) {
  return std::visit(
      Overloaded{
          [](const S& s) {
            // A candles-since yields a count, so a price test inside it does not matter; a
            // value-when is judged by the value it keeps, not by its condition.
            return std::visit(Overloaded{
                                  [](const S::TimePart&) { return false; },
                                  [](const S::CandlesSince&) { return false; },
                                  [](const S::KeptVariable&) { return false; },
                                  [](const S::EntriesToday&) { return false; },
                                  [](const S::ValueWhen& w) { return contains_price_series(*w.value); },
                                  [](const auto&) { return true; },
                              },
                              s.variant());
          },
          [](const V::Calc& c) { return contains_price_series(c.left()) || contains_price_series(c.right()); },
          [](const V::Select& s) {
            // The condition is not asked: close > 0 ? 1 : 2 reads a series but contains none.
            return contains_price_series(*s.then_value) || contains_price_series(*s.else_value);
          },
          [](const auto&) { return false; },
      },
      value.variant());
}

// Enters calculations only, so a choice with the field in a branch gives false, as does a number
// or an indicator.
bool has_price_field(const V& value, PriceField field) {
  if (const auto* c = value.as<V::Calc>())
    return has_price_field(c->left(), field) || has_price_field(c->right(), field);
  const auto* price = value.series_as<S::Price>();
  return price != nullptr && price->field == field;
}

// Adds to what `reasons` already holds; start from an empty set to get the reasons of a single
// value.
void collect_value_reasons(const V& value, UnknownReasons& reasons) {
  if (const auto* c = value.as<V::Calc>()) {
    collect_value_reasons(c->left(), reasons);
    collect_value_reasons(c->right(), reasons);
  } else if (const auto* c = value.as<V::Condition>()) {
    collect_cond_reasons(*c->cond, reasons);
  } else if (const auto* s = value.as<V::Select>()) {
    collect_cond_reasons(*s->cond, reasons);
    collect_value_reasons(*s->then_value, reasons);
    collect_value_reasons(*s->else_value, reasons);
  } else if (const auto* u = value.as<V::Unknown>()) {
    reasons = merge_reasons(reasons, u->reasons);
  }
}

void collect_cond_reasons(const C& cond, UnknownReasons& reasons) {
  if (const auto* n = cond.as<C::Not>()) {
    collect_cond_reasons(*n->inner, reasons);
  } else if (const auto* cmp = cond.as<C::Compare>()) {
    collect_value_reasons(cmp->left, reasons);
    collect_value_reasons(cmp->right, reasons);
  } else if (const auto* u = cond.as<C::Unknown>()) {
    reasons = merge_reasons(reasons, u->reasons);
  } else if (const auto* members = cond.list_members()) {
    for (const C& m : *members) collect_cond_reasons(m, reasons);
  }
}

// A returned set holds at least one reason, so callers need not test it for emptiness.
std::optional<UnknownReasons> cond_reasons(const C& cond) {
  UnknownReasons reasons;
  collect_cond_reasons(cond, reasons);
  if (reasons.empty()) return std::nullopt;
  return reasons;
}

// Names gather in a set, so a variable used twice appears once; `names` is not cleared first.
void collect_kept_refs_value(const V& value, NameSet& names) {
  if (const auto* kept = value.series_as<S::KeptVariable>()) {
    names.emplace(*kept->name);
  } else if (const auto* c = value.as<V::Calc>()) {
    collect_kept_refs_value(c->left(), names);
    collect_kept_refs_value(c->right(), names);
  } else if (const auto* c = value.as<V::Condition>()) {
    collect_kept_refs_cond(*c->cond, names);
  } else if (const auto* s = value.as<V::Select>()) {
    collect_kept_refs_cond(*s->cond, names);
    collect_kept_refs_value(*s->then_value, names);
    collect_kept_refs_value(*s->else_value, names);
  }
}

void collect_kept_refs_cond(const C& cond, NameSet& names) {
  if (const auto* n = cond.as<C::Not>()) {
    collect_kept_refs_cond(*n->inner, names);
  } else if (const auto* members = cond.list_members()) {
    for (const C& m : *members) collect_kept_refs_cond(m, names);
  } else if (const auto* cmp = cond.as<C::Compare>()) {
    collect_kept_refs_value(cmp->left, names);
    collect_kept_refs_value(cmp->right, names);
  }
}

}  // namespace velmar::mql5
