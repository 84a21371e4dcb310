/*
 * Computes with values that may be known numbers, series, dates, choices or unknowns. binary_value
 * folds what is known, pushes an operator into the branches of a choice, hands moments to the date
 * rules and leaves the rest to calculation, which yields a Calc or an unknown with its reasons.
 * select_value joins two paths and also reassembles the branches of a distributed operator, while
 * value_under_condition drops branches that a known condition rules out. The functions share no
 * mutable state; named_operator and the folding of numbers read the same constant table.
 */
#include "mql5/value/value_algebra.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/internal/saturating.hpp"
#include "mql5/value/internal/value_helpers.hpp"
#include "mql5/value/value_equality.hpp"
#include "mql5/value/value_texts.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using C = SymbolicCond;
using internal::is_text_like;
using internal::plain_number;

using internal::to_whole;

// Below 1 no shift, above 62 a shift of 62.
int shift_count(double x) { return static_cast<int>(std::clamp<std::int64_t>(to_whole(x), 0, 62)); }

using Fold = std::optional<double> (*)(double, double);
// The function is a plain pointer, which a lambda without captures converts to, so the whole table
// can be constexpr.
struct Folding {
  CalcOp op;
  Fold fold;  // nothing: the calculation cannot be made
};

// Searched both by name and when folding, so an operator without a row here is neither found by
// text nor folded. The functions of one operand leave the second unnamed and ignore it. A new row
// needs the array size raised with it.
constexpr std::array<Folding, 18> foldings = {{
    {"+", [](double a, double b) -> std::optional<double> { return a + b; }},
    {"-", [](double a, double b) -> std::optional<double> { return a - b; }},
    {"*", [](double a, double b) -> std::optional<double> { return a * b; }},
    {"/", [](double a, double b) -> std::optional<double> { return b == 0 ? std::nullopt : std::optional(a / b); }},
    {"%",
     [](double a, double b) -> std::optional<double> {
       // fmod takes the sign of the dividend, so -7 % 3 gives -1. A divisor of -0.0 compares equal
       // to 0 and gives nothing as well.
       return b == 0 ? std::nullopt : std::optional(std::fmod(a, b));
     }},
    {"&",
     [](double a, double b) -> std::optional<double> { return static_cast<double>(to_whole(a) & to_whole(b)); }},
    {"|",
     [](double a, double b) -> std::optional<double> { return static_cast<double>(to_whole(a) | to_whole(b)); }},
    {"^",
     [](double a, double b) -> std::optional<double> { return static_cast<double>(to_whole(a) ^ to_whole(b)); }},
    {"<<",
     [](double a, double b) -> std::optional<double> {
       // Shifted as unsigned so that bits can reach or pass the sign bit. 3 << 62 sets bits 62 and
       // 63, which reads back as -4611686018427387904 once signed.
       const auto bits = static_cast<std::uint64_t>(to_whole(a)) << shift_count(b);  // bits past the top are lost
       return static_cast<double>(static_cast<std::int64_t>(bits));
     }},
    {">>",
     [](double a, double b) -> std::optional<double> {
       // With the count held to 62, -1 >> 70 is still -1; -8 >> 1 gives -4.
       return static_cast<double>(to_whole(a) >> shift_count(b));  // keeps the sign
     }},
    {"max", [](double a, double b) -> std::optional<double> { return std::fmax(a, b); }},  // a NaN is ignored
    {"min", [](double a, double b) -> std::optional<double> { return std::fmin(a, b); }},
    {"abs", [](double a, double) -> std::optional<double> { return std::fabs(a); }},
    {"pow", [](double a, double b) -> std::optional<double> { return std::pow(a, b); }},
    {"ceil", [](double a, double) -> std::optional<double> { return std::ceil(a); }},
    {"floor", [](double a, double) -> std::optional<double> { return std::floor(a); }},
    {"round", [](double a, double) -> std::optional<double> { return std::round(a); }},  // halves away from zero
    {"sqrt",
     [](double a, double) -> std::optional<double> { return a >= 0 ? std::optional(std::sqrt(a)) : std::nullopt; }},
}};

// An operator missing from the table and a fold that yields nothing, such as 7 / 0, end in the
// same unknown.
V fold_numbers(CalcOp op, double a, double b) {
  const auto* found = std::ranges::find(foldings, op, &Folding::op);
  std::optional<double> result = found != foldings.end() ? found->fold(a, b) : std::nullopt;
  if (!result) return V::unknown(ReasonKind::untraced, texts::calculation);
  return V::number(*result);
}

// The right operand is simplified under the condition of each branch before it is used there. With
// the same choice on both sides, (c ? 1 : 2) * (c ? 1 : 2) becomes c ? 1 : 4 instead of a choice
// nested in each branch.
V distribute_left(CalcOp op, const V::Select& s, const V& right) {
  const C& c = *s.cond;
  return select_value(c, binary_value(op, *s.then_value, value_under_condition(right, c)),
                      binary_value(op, *s.else_value, value_under_condition(right, negate_condition(c))));
}

// Keeps the left operand on the left, which matters for operators such as "-": 10 - (c ? 1 : 2)
// becomes c ? 9 : 8.
V distribute_right(CalcOp op, const V& left, const V::Select& s) {
  const C& c = *s.cond;
  return select_value(c, binary_value(op, value_under_condition(left, c), *s.then_value),
                      binary_value(op, value_under_condition(left, negate_condition(c)), *s.else_value));
}

// Works on a copy and changes the offset alone; the candle, the clock and the choice of now or
// midnight stay as they were.
V moved(const V::DateTime& date, double seconds) {
  V::DateTime result = date;
  result.offset += seconds;
  return result;
}

// Moments minus moments, moments moved by seconds and the time of day; nothing else.
V date_arithmetic(CalcOp op, const V& left, const V& right) {
  const auto* ld = left.as<V::DateTime>();
  const auto* rd = right.as<V::DateTime>();
  // Only a Number counts as seconds here. A Bool, which folds as a number elsewhere, leaves a date
  // calculation unknown.
  const auto* ln = left.as<V::Number>();
  const auto* rn = right.as<V::Number>();
  // Offsets can be subtracted only when both moments use the same clock and the same candle;
  // otherwise the distance between their bases is not known here.
  if (op == "-" && ld != nullptr && rd != nullptr && ld->utc == rd->utc && ld->candles_back == rd->candles_back) {
    const V difference = V::number(ld->offset - rd->offset);
    // Now lies the seconds of the day after midnight, so now + 10 minus midnight + 4 is those
    // seconds plus 6. The reverse below is -6 minus those seconds.
    if (ld->from_now && !rd->from_now) return binary_value("+", seconds_of_day(ld->candles_back, ld->utc), difference);
    if (!ld->from_now && rd->from_now) return binary_value("-", difference, seconds_of_day(ld->candles_back, ld->utc));
    return difference;
  }
  if (op == "-" && ld != nullptr && rn != nullptr) return moved(*ld, -rn->value);
  if (op == "+" && ld != nullptr && rn != nullptr) return moved(*ld, rn->value);
  if (op == "+" && ln != nullptr && rd != nullptr) return moved(*rd, ln->value);
  // The offset must be 0: a moment moved by a second could cross midnight, where the remainder
  // wraps round and is no longer the seconds of the day plus the offset.
  if (op == "%" && ld != nullptr && ld->from_now && ld->offset == 0 && rn != nullptr && rn->value == 86400) {
    return seconds_of_day(ld->candles_back, ld->utc);
  }
  return V::unknown(ReasonKind::date_or_clock, texts::date);
}

bool is_bit_or_remainder(CalcOp op) {
  return op == "<<" || op == ">>" || op == "%" || op == "&" || op == "^" || op == "|";
}

bool is_spread(const V& left, const V& right) {
  return (has_price_field(left, PriceField::ask) && has_price_field(right, PriceField::bid)) ||
         (has_price_field(left, PriceField::bid) && has_price_field(right, PriceField::ask));
}

// Two operands that do not fold: an unknown with the reasons that stop them, or the Calc.
V calculation(CalcOp op, const V& left, const V& right) {
  // Obstacles are looked for before the text check, so a text added to an unknown reports the
  // reasons of the unknown and not the text.
  const std::optional<UnknownReasons> lo = value_obstacle(left);
  const std::optional<UnknownReasons> ro = value_obstacle(right);
  if (lo && ro) return V::unknown(merge_reasons(*lo, *ro));
  if (lo || ro) return V::unknown(lo ? *lo : *ro);
  if (is_text_like(left) || is_text_like(right)) {
    return V::unknown(ReasonKind::text_or_constant, texts::text_in_calculation);
  }
  if (is_bit_or_remainder(op)) return V::unknown(ReasonKind::untraced, texts::bits_on_prices);
  if (is_spread(left, right)) return V::unknown(ReasonKind::spread, "");
  // Measured before the node is built. Code that keeps adding to one variable therefore stops
  // growing at the limit, and from then on passes the unknown along through value_obstacle.
  if (1 + std::max(calc_depth(left), calc_depth(right)) > max_calc_depth ||
      internal::add_sizes(1, internal::add_sizes(value_size(left), value_size(right))) > max_calc_size) {
    return V::unknown(ReasonKind::too_many_cases, "");
  }
  return V::Calc(op, left, right);
}

bool is_truth(const V& value) { return value.is<V::Bool>() || value.is<V::Condition>(); }

// Either of two truth values, by the condition, as one condition.
C choice_of_truths(const C& cond, const V& then_value, const V& else_value, CondSpan span) {
  // Spells the choice as (cond and then) or (not cond and else). With true and false as the
  // branches this comes down to cond itself.
  return combine_conditions(
      {combine_conditions({cond, value_as_condition(then_value, span)}, ListKind::and_),
       combine_conditions({negate_condition(cond), value_as_condition(else_value, span)}, ListKind::and_)},
      ListKind::or_);
}

// Looks one level deep: the condition must equal the known one or a direct member of a known And.
// What follows less directly is left to contradicts.
bool holds_as_fact(const C& known, const C& cond) {
  if (cond_eq(known, cond)) return true;
  const auto* all = known.as<C::And>();
  return all != nullptr && std::ranges::any_of(all->members, [&](const C& m) { return cond_eq(m, cond); });
}

// Relies on combine_conditions reducing an impossible And to constant false; a contradiction it
// does not recognise counts as none.
bool contradicts(const C& known, const C& cond) {
  return combine_conditions({known, cond}, ListKind::and_).is_const(false);
}

}  // namespace

std::optional<CalcOp> named_operator(std::string_view text) {
  const auto* found = std::ranges::find(foldings, text, [](const Folding& f) { return f.op.text(); });
  if (found == foldings.end()) return std::nullopt;
  return found->op;
}

// The order of the checks matters. Known numbers fold first, choices are split before the date
// rules so that each branch meets them by itself, and an unknown operand skips the date rules so
// that calculation can keep its reasons.
V binary_value(CalcOp op, const V& left, const V& right) {
  const std::optional<double> ln = plain_number(left);
  const std::optional<double> rn = plain_number(right);
  if (ln && rn) return fold_numbers(op, *ln, *rn);
  // A text that is not joined here still reaches the check of the right side, so "a" + (c ? "b" :
  // "d") becomes c ? "ab" : "ad".
  if (const auto* lt = left.as<V::Text>()) {
    if (const auto* rt = right.as<V::Text>(); rt != nullptr && op == "+") return V::text(*lt->text + *rt->text);
  } else if (const auto* s = left.as<V::Select>()) {
    return distribute_left(op, *s, right);
  }
  if (const auto* s = right.as<V::Select>()) return distribute_right(op, left, *s);
  const bool dates = left.is<V::DateTime>() || right.is<V::DateTime>();
  if (dates && !left.is<V::Unknown>() && !right.is<V::Unknown>()) return date_arithmetic(op, left, right);
  return calculation(op, left, right);
}

V seconds_of_day(std::int64_t candles_back, bool utc) {
  // The shift of the series is one more than candles_back, so 0 reads shift 1 and 3 reads shift 4.
  // The time is read in minutes and scaled by 60.
  const V minute =
      SymbolicSeries(SymbolicSeries::TimePart{internal::add_shift(candles_back, 1), TimePartKind::minute_of_day, utc});
  return binary_value("*", minute, V::number(60.0));
}

// The first rule that applies wins. A path that leaves the variable unset gives way to the other
// before the condition is looked at, so even a constant false keeps a value set on the then path
// alone.
V select_value(const C& cond, const V& then_value, const V& else_value) {
  if (value_eq(then_value, else_value)) return then_value;
  if (else_value.is<V::Unset>()) return then_value;
  if (then_value.is<V::Unset>()) return else_value;
  const auto* th = then_value.as<V::IndicatorHandle>();
  const auto* eh = else_value.as<V::IndicatorHandle>();
  // Handles that differ but whose calls indicator_call_eq accepts as equal become one handle. It
  // copies the call of the then path and marks the symbol as other, as for the same average on the
  // chart and on a named symbol.
  if (th != nullptr && eh != nullptr && indicator_call_eq(*th->call, *eh->call)) {
    IndicatorCall either = *th->call;
    either.symbol = SymbolArg::other();
    return V::IndicatorHandle{Shared(std::move(either))};
  }
  if (cond.is_const(false)) return else_value;
  if (cond.is_const(true)) return then_value;
  if (is_truth(then_value) && is_truth(else_value)) {
    return V::condition(choice_of_truths(cond, then_value, else_value, CondSpan{}));
  }
  if (!then_value.is<V::Unknown>() && !else_value.is<V::Unknown>()) {
    V select = V::Select{Shared(cond), Shared(then_value), Shared(else_value)};
    // A choice of exactly the maximum size is kept. A larger one becomes an unknown with the
    // reasons found inside it, which may be none when its parts are all known.
    if (value_size(select) <= max_select_size) return select;
    UnknownReasons reasons;
    collect_value_reasons(select, reasons);
    return V::unknown(std::move(reasons));
  }
  UnknownReasons reasons;
  collect_value_reasons(then_value, reasons);
  collect_value_reasons(else_value, reasons);
  // The condition is asked only when neither branch gave a reason, and the general text only when
  // the condition gave none either, so this path does not end without a reason.
  if (reasons.empty()) collect_cond_reasons(cond, reasons);
  if (reasons.empty()) reasons = UnknownReasons(ReasonKind::untraced, texts::decided_at_run_time);
  return V::unknown(std::move(reasons));
}

// Looks at choices from the top down; a value that is not itself a Select comes back unchanged,
// even if it contains one.
V value_under_condition(const V& value, const C& known) {
  const auto* s = value.as<V::Select>();
  if (s == nullptr) return value;
  const C& cond = *s->cond;
  const C not_cond = negate_condition(cond);
  // A branch is dropped either because the opposite is a known fact or because the branch
  // condition cannot hold together with what is known.
  if (holds_as_fact(known, not_cond) || contradicts(known, cond)) return value_under_condition(*s->else_value, known);
  if (holds_as_fact(known, cond) || contradicts(known, not_cond)) return value_under_condition(*s->then_value, known);
  // Rebuilt through select_value so that branches which became equal merge: c ? (d ? 1 : 2) : 1
  // under d gives 1.
  return select_value(cond, value_under_condition(*s->then_value, known), value_under_condition(*s->else_value, known));
}

// Walks the choices recursively, then branch before else branch, and joins the conditions met on
// the way. c ? (d ? 1 : 2) : 3 gives 1 under c and d, 2 under c and not d, and 3 under not c.
std::vector<ValueCase> value_cases(const V& value) {
  const auto* s = value.as<V::Select>();
  if (s == nullptr) return {ValueCase{C::constant(true), value}};
  std::vector<ValueCase> cases;
  // The returned vector lives until the loop ends, so its cases can be moved out of it.
  for (ValueCase& c : value_cases(*s->then_value)) {
    cases.push_back({combine_conditions({*s->cond, std::move(c.cond)}, ListKind::and_), std::move(c.value)});
  }
  const C not_cond = negate_condition(*s->cond);
  for (ValueCase& c : value_cases(*s->else_value)) {
    cases.push_back({combine_conditions({not_cond, std::move(c.cond)}, ListKind::and_), std::move(c.value)});
  }
  return cases;
}

V value_when(const C& cond, const V& value, const SharedText& name) {
  // A constant number or truth is returned whatever the condition is, as the candle it was set on
  // makes no difference to it.
  if (cond.is_const(true) || value.is<V::Number>() || value.is<V::Bool>()) {
    const auto* when = value.series_as<SymbolicSeries::ValueWhen>();
    if (when == nullptr) return value;
    // A value already kept under another name is copied and renamed; its own condition and shift
    // stay.
    SymbolicSeries::ValueWhen renamed = *when;
    renamed.name = name;
    return SymbolicSeries(std::move(renamed));
  }
  return SymbolicSeries(SymbolicSeries::ValueWhen{Shared(cond), Shared(value), name, 1});
}

}  // namespace velmar::mql5
