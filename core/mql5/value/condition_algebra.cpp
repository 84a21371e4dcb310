/*
 * Compares symbolic values, turns values into conditions, and negates, joins and simplifies
 * conditions. compare_values settles constants first, then expands choices branch by branch, and
 * leaves the rest to compare_plain, which keeps a comparison or returns an unknown with its
 * reasons. Nearly every and/or list goes through combine_conditions, which starts over after each
 * simplification until none applies. Size is bounded in two places: cut_to_size replaces parts of
 * a list, cap_condition a whole condition. assume_orders_succeed is a separate pass that turns
 * certain unknowns into constants, guided by the reason texts the comparisons stored.
 */
#include "mql5/value/condition_algebra.hpp"

#include <algorithm>
#include <utility>

#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/internal/same_structure.hpp"
#include "mql5/value/internal/saturating.hpp"
#include "mql5/value/internal/value_helpers.hpp"
#include "mql5/value/value_algebra.hpp"
#include "mql5/value/value_equality.hpp"
#include "mql5/value/value_texts.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using S = SymbolicSeries;
using C = SymbolicCond;
using internal::is_text_like;
using internal::list_kind;
using internal::list_of;
using internal::map_members;
using internal::Overloaded;
using internal::plain_number;

// Numbers the unknowns that replace over-large parts of a condition; never reset.
thread_local std::uint64_t cut_counter = 0;

// A NaN makes every operator false but "!=".
bool compare_numbers(ComparisonOp op, double a, double b) {
  switch (op) {
    case ComparisonOp::lt:
      return a < b;
    case ComparisonOp::le:
      return a <= b;
    case ComparisonOp::gt:
      return a > b;
    case ComparisonOp::ge:
      return a >= b;
    case ComparisonOp::eq:
      return a == b;
    case ComparisonOp::ne:
      return a != b;
  }
  return false;
}

bool is_equality(ComparisonOp op) { return op == ComparisonOp::eq || op == ComparisonOp::ne; }

// Two texts, or two named constants, for "==" and "!=".
std::optional<bool> same_texts(const V& left, const V& right) {
  if (const auto* a = left.as<V::Text>()) {
    if (const auto* b = right.as<V::Text>()) return *a->text == *b->text;
  }
  // Constants are told apart by name alone, so two different names count as unequal whatever their
  // values.
  if (const auto* a = left.as<V::NamedConstant>()) {
    if (const auto* b = right.as<V::NamedConstant>()) return *a->name == *b->name;
  }
  // A text against a named constant, or any other pair, stays undecided here and the caller goes
  // on.
  return std::nullopt;
}

// A condition compared with a number: d itself, or its negation.
C truth_rule(ComparisonOp op, double number, const C& d) {
  // Only zero or nonzero matters. For "d == 0" both tests are true, so the negation is returned;
  // for "d != 0" or "d == 1" they differ and d comes back; "d != 1" gives the negation again.
  if ((number == 0) != (op == ComparisonOp::eq)) return d;
  return negate_condition(d);
}

C unknown_one(ReasonKind kind, std::string_view text, CondSpan span) {
  return C::unknown(UnknownReasons(kind, text), span);
}

// A number the bookkeeping rule can compare with: a plain number or a "-1" constant.
std::optional<double> level_of(const V& value) {
  if (std::optional<double> n = plain_number(value)) return n;
  const auto* k = value.as<V::NamedConstant>();
  if (k != nullptr && (*k->name == texts::wrong_value || *k->name == texts::invalid_handle)) return -1.0;
  return std::nullopt;
}

// Declared ahead because the choice helpers below end in it, while it can itself go back to
// compare_values.
C compare_plain(ComparisonOp op, const V& left, const V& right, CondSpan span);

// The choice on one side compared branch by branch.
C distribute(ComparisonOp op, const V::Select& choice, const V& other, bool choice_on_left, CondSpan span) {
  // Builds (c and then-comparison) or (not c and else-comparison). For "(c ? 1 : 0) == 1" the
  // branches give true and false, so the first part shrinks to c, the second to false, and the
  // result is c. The side of the choice is kept because operators such as "<" are not symmetric.
  const auto compare = [&](const V& branch) {
    return choice_on_left ? compare_values(op, branch, other, span) : compare_values(op, other, branch, span);
  };
  const C& c = *choice.cond;
  return cap_condition(
      combine_conditions({combine_conditions({c, compare(*choice.then_value)}, ListKind::and_),
                          combine_conditions({negate_condition(c), compare(*choice.else_value)}, ListKind::and_)},
                         ListKind::or_),
      span);
}

C compare_from_right_select(ComparisonOp op, const V& left, const V& right, CondSpan span) {
  if (const auto* s = right.as<V::Select>()) return distribute(op, *s, left, false, span);
  return compare_plain(op, left, right, span);
}

// Expands the left choice first, then the right one. With a choice on both sides, each left branch
// returns through compare_values and meets the right choice there, so two plain choices lead to
// four comparisons.
C compare_from_left_select(ComparisonOp op, const V& left, const V& right, CondSpan span) {
  if (const auto* s = left.as<V::Select>()) return distribute(op, *s, right, true, span);
  return compare_from_right_select(op, left, right, span);
}

// Where one side cannot serve as a number.
C compare_obstacles(ComparisonOp op, const V& left, const V& right, const std::optional<UnknownReasons>& lo,
                    const std::optional<UnknownReasons>& ro, CondSpan span) {
  const UnknownReasons all = merge_reasons(lo.value_or(UnknownReasons()), ro.value_or(UnknownReasons()));
  // A position choice tested against a constant that names a side becomes a mark for that side.
  // This comes before the general rules, which would leave only the merged reasons. "!=" wraps the
  // mark in a Not, as an unknown has no operator to flip.
  if (all.has_kind(ReasonKind::position_choice) && is_equality(op)) {
    std::optional<ReasonKind> side = order_side_of_constant(left);
    if (!side) side = order_side_of_constant(right);
    if (side) {
      C is_side = unknown_one(*side, "", span);
      if (op == ComparisonOp::eq) return is_side;
      return C::Not{Shared(std::move(is_side))};
    }
  }
  const bool left_books = lo && lo->all_of_kind(ReasonKind::bookkeeping);
  const bool right_books = ro && ro->all_of_kind(ReasonKind::bookkeeping);
  // Applies when exactly one side consists of bookkeeping reasons only. That side is replaced by
  // the value it has on success, and the outcome is kept as a text on the unknown rather than as a
  // constant, so assume_orders_succeed can decide later.
  if (left_books != right_books) {
    const std::optional<double> level = level_of(left_books ? right : left);
    const std::optional<double> success = success_value(left_books ? *lo : *ro);
    if (level && success) {
      // A count tested for equality with a positive number: a copy that succeeds gives the count
      // it was asked for, not the large stand-in.
      const double result = is_equality(op) && *success > 0.0 && *level > 0.0 ? *level : *success;
      // Operand order is preserved. A count compared as "count == 3" uses 3 and holds, "count < 3"
      // uses 1e9 and does not, and an error code compared as "code == 0" uses 0 and holds.
      const bool holds = left_books ? compare_numbers(op, result, *level) : compare_numbers(op, *level, result);
      return unknown_one(ReasonKind::bookkeeping, holds ? texts::succeeds_so_true : texts::succeeds_so_false, span);
    }
  }
  // One side made up entirely of such a kind is enough to mark the whole comparison, and the other
  // side's reasons are dropped. once_per_candle is tried first and wins when both kinds qualify.
  for (ReasonKind kind : {ReasonKind::once_per_candle, ReasonKind::bookkeeping}) {
    if ((lo && lo->all_of_kind(kind)) || (ro && ro->all_of_kind(kind))) return unknown_one(kind, "", span);
  }
  return C::unknown(all, span);
}

// Kept variables, dates, obstacles, texts, then the plain comparison.
C compare_plain(ComparisonOp op, const V& left, const V& right, CondSpan span) {
  const std::optional<UnknownReasons> lo = value_obstacle(left);
  const std::optional<UnknownReasons> ro = value_obstacle(right);
  const bool kept = left.series_as<S::KeptVariable>() != nullptr || right.series_as<S::KeptVariable>() != nullptr;
  // Has to precede the obstacle step: a date is accepted next to a kept variable even when
  // value_obstacle reports something for it.
  if (kept && (!lo || left.is<V::DateTime>()) && (!ro || right.is<V::DateTime>())) {
    return C::Compare{left, right, span, op};
  }
  const auto* ld = left.as<V::DateTime>();
  const auto* rd = right.as<V::DateTime>();
  if (ld != nullptr && rd != nullptr) {
    // Limited to equality between two dates that differ only in candles_back. Ordering operators
    // and all other date pairs take the subtraction below.
    if (!ld->from_now && !rd->from_now && ld->candles_back != rd->candles_back && ld->offset == rd->offset &&
        ld->utc == rd->utc && is_equality(op)) {
      // Two midnights are equal when their candles fall on the same day of the month.
      const auto day = [](const V::DateTime& d) -> V {
        return S(S::TimePart{internal::add_shift(d.candles_back, 1), TimePartKind::day_of_month, d.utc});
      };
      return C::Compare{day(*ld), day(*rd), span, op};
    }
    // Rewrites "a op b" as "a - b op 0". The right side is now a number, so this branch cannot be
    // entered a second time and the recursion ends.
    return compare_values(op, binary_value("-", left, right), V::number(0), span);
  }
  // Comes after the date rules, because an obstacle reported for a date would otherwise hide them.
  if (lo || ro) return compare_obstacles(op, left, right, lo, ro, span);
  // Equality of two texts was already settled in compare_values, so what arrives here is an
  // ordering of texts or a text beside something else.
  if (is_text_like(left) || is_text_like(right)) {
    return unknown_one(ReasonKind::text_or_constant, texts::text_in_comparison, span);
  }
  return C::Compare{left, right, span, op};
}

bool is_list_of(const C& cond, ListKind kind) { return kind == ListKind::and_ ? cond.is<C::And>() : cond.is<C::Or>(); }

ListKind other_kind(ListKind kind) { return kind == ListKind::and_ ? ListKind::or_ : ListKind::and_; }

bool holds(const std::vector<C>& list, const C& cond) {
  return std::ranges::any_of(list, [&](const C& m) { return cond_eq(m, cond); });
}

// A nested member seen under the plain members of the list of kind `kind` that holds it.
C simplify_under_members(const C& cond, const std::vector<C>& plain, ListKind kind) {
  if (cond.is<C::Const>()) return cond;
  // Inside an And the plain members may be taken as true, inside an Or as false. In "a and (a or
  // b)" the inner a becomes true and the list reduces to a; in "a and (not a or b)" the inner "not
  // a" becomes false, leaving "a and b". `kind` remains that of the outer list at every depth,
  // since it says what the plain members stand for.
  if (const auto* members = cond.list_members()) {
    return combine_conditions(map_members(*members, [&](const C& m) { return simplify_under_members(m, plain, kind); }),
                              list_kind(cond));
  }
  if (holds(plain, cond)) return C::constant(kind == ListKind::and_);
  if (holds(plain, negate_condition(cond))) return C::constant(kind == ListKind::or_);
  return cond;
}

// Absorption: list members simplified under the plain ones. Nothing when nothing changes.
std::optional<std::vector<C>> absorbed(const std::vector<C>& out, ListKind kind) {
  std::vector<C> plain;
  for (const C& m : out) {
    if (m.list_members() == nullptr) plain.push_back(m);
  }
  if (plain.empty()) return std::nullopt;
  std::vector<C> next;
  next.reserve(out.size());
  bool changed = false;
  for (const C& m : out) {
    if (m.list_members() == nullptr) {
      next.push_back(m);
      continue;
    }
    next.push_back(simplify_under_members(m, plain, kind));
    // The structural check matters for termination: combine_conditions starts over whenever a list
    // is returned, so reporting a change where there is none would recurse without end.
    changed = changed || !internal::same_structure(next.back(), m);
  }
  if (!changed) return std::nullopt;
  return next;
}

// Resolution: (p and q) or (p and not q) is p. Nothing when no pair resolves.
std::optional<std::vector<C>> resolved(const std::vector<C>& out, ListKind kind) {
  // An Or is searched for pairs of Ands, and an And for pairs of Ors.
  const ListKind inner = other_kind(kind);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!is_list_of(out[i], inner)) continue;
    const std::vector<C>& a = *out[i].list_members();
    for (std::size_t j = i + 1; j < out.size(); ++j) {
      if (!is_list_of(out[j], inner) || out[j].list_members()->size() != a.size()) continue;
      const std::vector<C>& b = *out[j].list_members();
      std::vector<std::size_t> missing;
      for (std::size_t k = 0; k < a.size(); ++k) {
        if (!holds(b, a[k])) missing.push_back(k);
      }
      // The pair resolves when one member of a is absent from b and b holds its negation. With a =
      // [p, q] and b = [p, not q], only q is missing, "not q" is found, and [p] is what remains.
      if (missing.size() != 1 || !holds(b, negate_condition(a[missing[0]]))) continue;
      std::vector<C> rest;
      for (std::size_t k = 0; k < a.size(); ++k) {
        if (k != missing[0]) rest.push_back(a[k]);
      }
      std::vector<C> next = out;
      next[i] = combine_conditions(std::move(rest), inner);
      // j is greater than i, so erasing it leaves the entry just written at i in place. One pair
      // is handled per call; the caller runs the whole simplification again on the shorter list.
      next.erase(next.begin() + static_cast<std::ptrdiff_t>(j));
      return next;
    }
  }
  return std::nullopt;
}

// Keeps the reasons found inside the removed part next to too_many_cases. That extra kind also
// stops assume_orders_succeed from reading the replacement as a constant.
UnknownReasons too_many_cases_in(const C& cond) {
  UnknownReasons found;
  collect_cond_reasons(cond, found);
  return merge_reasons(UnknownReasons(ReasonKind::too_many_cases, ""), found);
}

// List members replaced by unknowns, the largest first, until the whole fits.
void cut_to_size(std::vector<C>& out) {
  std::vector<std::uint64_t> sizes;
  sizes.reserve(out.size());
  for (const C& m : out) sizes.push_back(cond_size(m));
  // The sum starts at 1 to count the list node itself.
  const auto total = [&] {
    std::uint64_t sum = 1;
    for (std::uint64_t s : sizes) sum = internal::add_sizes(sum, s);
    return sum;
  };
  while (total() > max_cond_size) {
    std::optional<std::size_t> largest;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Only nested lists are candidates; plain members are never cut. On equal sizes the later
      // one is taken.
      if (out[i].list_members() != nullptr && (!largest || sizes[i] >= sizes[*largest])) largest = i;
    }
    // With plain members alone left, the list is returned as it is, even if it is still above the
    // limit.
    if (!largest) return;
    // Each replacement gets a fresh number in its span, which tells it apart from other cuts on
    // the same thread. It is no longer a list, so every pass leaves one candidate fewer and the
    // loop ends.
    out[*largest] = C::unknown(too_many_cases_in(out[*largest]), CondSpan{0, 0, ++cut_counter});
    sizes[*largest] = 1;
  }
}

// Depends on the declaration order of ReasonKind: every kind placed after too_many_cases counts as
// a mark. Adding or moving a kind changes what assume_orders_succeed turns into constants. An
// empty set of reasons is not a mark.
bool only_once_per_candle_marks(const UnknownReasons& reasons) {
  return !reasons.empty() && std::ranges::all_of(reasons.entries(), [](const UnknownReason& r) {
    return r.kind > ReasonKind::too_many_cases;
  });
}

bool is_single_reason(const UnknownReasons& reasons, std::string_view text) {
  return reasons.entries().size() == 1 && reasons.entries()[0].kind == ReasonKind::bookkeeping &&
         reasons.entries()[0].text == text;
}

}  // namespace

// The order of the tests carries meaning: numbers and equal or unequal texts give constants, then
// a condition compared with a number reduces to itself or its negation, and only then are choices
// expanded. Each expanded branch comes back through here, so the early rules apply to it too.
C compare_values(ComparisonOp op, const V& left, const V& right, CondSpan span) {
  const std::optional<double> ln = plain_number(left);
  const std::optional<double> rn = plain_number(right);
  if (ln && rn) return C::constant(compare_numbers(op, *ln, *rn));
  if (is_equality(op)) {
    if (std::optional<bool> same = same_texts(left, right)) return C::constant(*same == (op == ComparisonOp::eq));
  }
  if (const auto* d = left.as<V::Condition>()) {
    // An ordering operator has no truth rule, and a choice on the right must be expanded first so
    // that its branches can reach that rule one at a time.
    if (!is_equality(op) || right.is<V::Select>()) return compare_from_right_select(op, left, right, span);
    if (rn) return truth_rule(op, *rn, *d->cond);
    return compare_plain(op, left, right, span);
  }
  // A choice on the left is excluded here so that it gets expanded below; its branches then meet
  // this condition again.
  if (const auto* d = right.as<V::Condition>(); d != nullptr && is_equality(op) && !left.is<V::Select>()) {
    if (ln) return truth_rule(op, *ln, *d->cond);
    return compare_from_right_select(op, left, right, span);
  }
  return compare_from_left_select(op, left, right, span);
}

C value_as_condition(const V& value, CondSpan span) {
  // When value_obstacle reports nothing, the result is an unknown without reasons.
  const auto obstacle = [&] { return C::unknown(value_obstacle(value).value_or(UnknownReasons()), span); };
  return std::visit(
      Overloaded{
          [](const V::Number& n) { return C::constant(n.value != 0); },
          [](const V::Bool& b) { return C::constant(b.value); },
          [](const V::Text&) { return C::constant(true); },
          [&](const V::NamedConstant& k) { return unknown_one(ReasonKind::untraced, *k.name, span); },
          [&](const S&) -> C {
            // A number used as a condition is true when it is not zero.
            return C::Compare{value, V::number(0.0), span, ComparisonOp::ne};
          },
          [&](const V::Calc&) -> C {
            return C::Compare{value, V::number(0.0), span, ComparisonOp::ne};
          },
          [](const V::Condition& c) { return *c.cond; },
          [&](const V::Select& s) {
            // "c ? t : e" becomes (c and t) or (not c and e), with both branches converted by the
            // same function.
            const C& c = *s.cond;
            return combine_conditions(
                {combine_conditions({c, value_as_condition(*s.then_value, span)}, ListKind::and_),
                 combine_conditions({negate_condition(c), value_as_condition(*s.else_value, span)}, ListKind::and_)},
                ListKind::or_);
          },
          [&](const V::Unknown& u) {
            // A bookkeeping result counts as success. Without error codes it reads as true, with
            // nothing but error codes it reads as false because success gives code 0, and a
            // mixture stays unknown.
            if (!u.reasons.all_of_kind(ReasonKind::bookkeeping)) return obstacle();
            const auto codes = std::ranges::count(u.reasons.entries(), texts::error_code, &UnknownReason::text);
            if (codes == 0) return unknown_one(ReasonKind::bookkeeping, texts::succeeds_so_true, span);
            if (static_cast<std::size_t>(codes) == u.reasons.entries().size()) {
              return unknown_one(ReasonKind::bookkeeping, texts::succeeds_so_false, span);
            }
            return obstacle();
          },
          [&](const auto&) { return obstacle(); },
      },
      value.variant());
}

// Pushes the negation down to the leaves, so a Not ends up around unknowns only: comparisons flip
// their operator and a double negation unwraps. "not (a and b)" turns into "not a or not b",
// rebuilt through combine_conditions so that it is simplified as well.
C negate_condition(const C& cond) {
  return std::visit(Overloaded{
                        [](const C::Const& k) { return C::constant(!k.value); },
                        [](C::Compare cmp) -> C {
                          cmp.op = negated(cmp.op);
                          return cmp;
                        },
                        [&](const C::Unknown&) -> C { return C::Not{Shared(cond)}; },
                        [](const C::Not& n) { return *n.inner; },
                        [&](const auto& list) {  // And or Or, by De Morgan
                          return combine_conditions(map_members(list.members, negate_condition),
                                                    other_kind(list_kind(cond)));
                        },
                    },
                    cond.variant());
}

C combine_conditions(std::vector<C> list, ListKind kind) {
  const bool unit = kind == ListKind::and_;  // true for And, false for Or; the zero is its negation
  std::vector<C> out;
  for (C& m : list) {
    if (const auto* k = m.as<C::Const>()) {
      // One false settles an And and one true settles an Or. The opposite constant adds nothing
      // and is left out.
      if (k->value != unit) return C::constant(!unit);
      continue;
    }
    // A nested list of the same kind is merged into this one, so "a and (b and a)" becomes [a, b]
    // with the repeat dropped.
    if (is_list_of(m, kind)) {
      for (const C& x : *m.list_members()) {
        if (!holds(out, x)) out.push_back(x);
      }
      continue;
    }
    if (!holds(out, m)) out.push_back(std::move(m));
  }
  for (const C& m : out) {
    // "a and not a" is false, "a or not a" is true. Only plain members are tried, since negating a
    // nested list would build a whole new one.
    if (m.list_members() == nullptr && holds(out, negate_condition(m))) return C::constant(!unit);
  }
  // Both steps restart from the top because their result may hold new constants, duplicates or
  // lists of the same kind.
  if (std::optional<std::vector<C>> next = absorbed(out, kind)) return combine_conditions(std::move(*next), kind);
  if (std::optional<std::vector<C>> next = resolved(out, kind)) return combine_conditions(std::move(*next), kind);
  // An empty And is true and an empty Or is false, which also covers an empty input list.
  if (out.empty()) return C::constant(unit);
  if (out.size() == 1) return std::move(out[0]);
  // Cutting comes last, as it loses information: the steps above might still have removed the
  // large member altogether.
  cut_to_size(out);
  return list_of(kind, std::move(out));
}

// Gives up the whole condition and keeps only its reasons, whereas cut_to_size spares the plain
// members of a list.
C cap_condition(C cond, CondSpan span) {
  if (cond_size(cond) <= max_cond_size) return cond;
  return C::unknown(too_many_cases_in(cond), span);
}

C assume_orders_succeed(const C& cond) {
  if (const auto* u = cond.as<C::Unknown>(); u != nullptr && only_once_per_candle_marks(u->reasons)) {
    // A mark reads as true unless its single reason says that success makes the comparison false.
    return C::constant(!is_single_reason(u->reasons, texts::succeeds_so_false));
  }
  // A negated mark needs its own rule and cannot be computed as the opposite of the mark. A
  // once_per_candle mark reads as true in both forms; only a single succeeds_so_true reason makes
  // the negated form false.
  if (const auto* n = cond.as<C::Not>()) {
    const auto* u = n->inner->as<C::Unknown>();
    if (u != nullptr && only_once_per_candle_marks(u->reasons)) {
      return C::constant(!is_single_reason(u->reasons, texts::succeeds_so_true));
    }
  }
  if (const auto* members = cond.list_members()) {
    // Rebuilding through combine_conditions lets the new constants drop out of the list or decide
    // it.
    return combine_conditions(map_members(*members, assume_orders_succeed), list_kind(cond));
  }
  return cond;
}

// Looks only at how the constant's name ends; a value that is not a named constant has no side.
std::optional<ReasonKind> order_side_of_constant(const V& value) {
  const auto* k = value.as<V::NamedConstant>();
  if (k == nullptr) return std::nullopt;
  if (k->name->ends_with(texts::buy_suffix)) return ReasonKind::position_is_buy;
  if (k->name->ends_with(texts::sell_suffix)) return ReasonKind::position_is_sell;
  return std::nullopt;
}

// The number a bookkeeping call is taken to give when it works: a large positive one for counts
// and similar results, 0 when every reason is an error code. A mixture has no single answer, and
// compare_obstacles then falls through to its general rules.
std::optional<double> success_value(const UnknownReasons& reasons) {
  const auto codes = std::ranges::count(reasons.entries(), texts::error_code, &UnknownReason::text);
  if (codes == 0) return 1e9;
  if (static_cast<std::size_t>(codes) == reasons.entries().size()) return 0.0;
  return std::nullopt;
}

}  // namespace velmar::mql5
