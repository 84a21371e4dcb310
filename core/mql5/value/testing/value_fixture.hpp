/*
 * Builds symbolic values and conditions in one short call each, for use as test operands and
 * expected results, and compares them with value_eq and cond_eq. The checks return a gtest
 * AssertionResult, so a failed EXPECT_TRUE prints what it got through text_of. The text_of
 * overloads call one another, because a value can hold a condition and a comparison holds two
 * values. The printed text plays no part in the comparison, so two sides that differ may still
 * read alike.
 */
#pragma once
// Short makers of values and conditions for tests, and a readable text of them for failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/symbolic_value.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5::testing {

using V = SymbolicValue;
using S = SymbolicSeries;
using C = SymbolicCond;

inline V num(double x) { return V::number(x); }
// Reads the chart's own timeframe and symbol, so two of these differ only in field and shift.
inline V price(PriceField field, std::int64_t shift = 1) {
  return S(S::Price{TimeframeArg::chart(), SymbolArg::chart(), shift, field});
}
inline V close_at(std::int64_t shift = 1) { return price(PriceField::close, shift); }
inline V kept(std::string_view name) { return S(S::KeptVariable{shared_text(name)}); }
inline V unknown_value(ReasonKind kind, std::string_view text = "") { return V::unknown(kind, text); }
// The last two flags are from_now and utc; a test that needs the UTC clock has to build its
// DateTime directly.
inline V now(double offset = 0, std::int64_t candles_back = 0) {
  return V::DateTime{offset, candles_back, true, false};
}
inline V midnight(double offset = 0, std::int64_t candles_back = 0) {
  return V::DateTime{offset, candles_back, false, false};
}
// Makes the Select node directly, without select_value, so an expected choice does not depend on
// the merging rules under test.
inline V choice(const C& cond, const V& then_value, const V& else_value) {
  return V::Select{Shared(cond), Shared(then_value), Shared(else_value)};
}

// A span of the code; comparisons at different ids are different comparisons.
inline CondSpan at(std::int64_t id) { return CondSpan{id, id + 1, 0}; }
// A comparison kept as written (no folding), at the span of `id`.
inline C cmp(ComparisonOp op, const V& left, const V& right, std::int64_t id) {
  return C::Compare{left, right, at(id), op};
}
// "close[id] > 0" at span id: a distinct plain condition per id.
inline C p(std::int64_t id) { return cmp(ComparisonOp::gt, close_at(id), num(0), id); }
inline C unknown_cond(std::int64_t id, ReasonKind kind = ReasonKind::untraced, std::string_view text = "") {
  return C::unknown(UnknownReasons(kind, text), at(id));
}
// Members keep the given order and nesting, since they do not pass through combine_conditions
// here.
inline C all(std::vector<C> members) { return C::And{std::move(members)}; }
inline C any(std::vector<C> members) { return C::Or{std::move(members)}; }

// Declared ahead because the value printer below calls it for Select, Condition and ValueWhen,
// while its definition calls the value printer for the two sides of a comparison.
inline std::string text_of(const C& cond);

// The kind is printed as its enum number: a reason of kind 4 with the text "i" gives [4:i], and no
// reasons give [].
inline std::string text_of(const UnknownReasons& reasons) {
  std::string out = "[";
  for (const UnknownReason& r : reasons.entries()) {
    // A size above 1 means an entry already follows the bracket; every entry adds at least a digit
    // and a colon, so the test holds even for reasons without text.
    if (out.size() > 1) out += ", ";
    out += std::to_string(static_cast<int>(r.kind)) + ":" + r.text;
  }
  return out + "]";
}

inline std::string text_of(const V& value) {
  using internal::Overloaded;
  // The stream keeps its default precision of six significant digits, so 1 and 1.0000001 both
  // print as 1 although they are not equal.
  std::ostringstream out;
  // An alternative without a printer of its own falls to the generic lambda at the end and shows
  // as its index in the variant. Overload resolution prefers an exact match to the generic one.
  std::visit(
      Overloaded{
          [&](const V::Unset&) { out << "unset"; },
          [&](const V::Number& n) { out << n.value; },
          [&](const V::Bool& b) { out << (b.value ? "true" : "false"); },
          [&](const V::Text& t) { out << '"' << *t.text << '"'; },
          [&](const V::NamedConstant& k) { out << *k.name; },
          [&](const S& s) {
            // The generic printer reads x.shift, so a series without that member needs its own
            // lambda to compile. The order of the lambdas does not matter, which is why
            // EntriesToday may stand after the generic one.
            std::visit(
                Overloaded{
                    [&](const S::Price& x) { out << "price" << static_cast<int>(x.field) << "[" << x.shift << "]"; },
                    [&](const S::IndicatorBuffer& x) {
                      // The arguments, symbol and timeframe of the call are left out, so buffers
                      // of two different calls can print the same.
                      out << x.call->name << "#" << x.buffer << "[" << x.shift << "]";
                    },
                    [&](const S::TimePart& x) { out << "time" << static_cast<int>(x.part) << "[" << x.shift << "]"; },
                    [&](const S::ValueWhen& x) {
                      out << "when(" << text_of(*x.cond) << ", " << text_of(*x.value) << ", " << *x.name << ")["
                          << x.shift << "]";
                    },
                    [&](const S::KeptVariable& x) { out << "kept(" << *x.name << ")"; },
                    [&](const auto& x) { out << "series" << s.variant().index() << "[" << x.shift << "]"; },
                    [&](const S::EntriesToday& x) { out << "entries" << static_cast<int>(x.flag); },
                },
                s.variant());
          },
          [&](const V::Calc& c) {
            out << "(" << text_of(c.left()) << " " << c.op().text() << " " << text_of(c.right()) << ")";
          },
          [&](const V::Condition& c) { out << "cond{" << text_of(*c.cond) << "}"; },
          [&](const V::IndicatorHandle& h) { out << "handle(" << h.call->name << ")"; },
          [&](const V::Select& s) {
            out << "(" << text_of(*s.cond) << " ? " << text_of(*s.then_value) << " : " << text_of(*s.else_value) << ")";
          },
          [&](const V::DateTime& d) {
            // For example now(-3600) gives "date(-3600, 0, now)" and midnight(60, 2) gives
            // "date(60, 2, midnight)".
            out << "date(" << d.offset << ", " << d.candles_back << (d.from_now ? ", now" : ", midnight")
                << (d.utc ? ", utc)" : ")");
          },
          [&](const V::Unknown& u) { out << "unknown" << text_of(u.reasons); },
          [&](const auto&) { out << "value" << value.variant().index(); },
      },
      value.variant());
  return out.str();
}

inline std::string text_of(const C& cond) {
  using internal::Overloaded;
  // Indexed by the numeric value of ComparisonOp, so the order here must follow its enumerators;
  // changing one without the other prints the wrong sign.
  static constexpr const char* ops[] = {"<", "<=", ">", ">=", "==", "!="};
  const auto list = [](const char* name, const std::vector<C>& members) {
    std::string out = std::string(name) + "[";
    // The last character is '[' only before the first member, because no member's text ends in
    // that character.
    for (const C& m : members) out += (out.back() == '[' ? "" : ", ") + text_of(m);
    return out + "]";
  };
  // std::visit needs the same return type from every lambda, so the one that yields literals names
  // std::string explicitly.
  return std::visit(Overloaded{
                        [](const C::Const& k) -> std::string { return k.value ? "TRUE" : "FALSE"; },
                        [](const C::Compare& c) {
                          return "(" + text_of(c.left) + " " + ops[static_cast<int>(c.op)] + " " + text_of(c.right) +
                                 ")@" + std::to_string(c.span.start);
                        },
                        [](const C::Unknown& u) {
                          return "?" + text_of(u.reasons) + "@" + std::to_string(u.span.start) + "/" +
                                 std::to_string(u.span.call_path);
                        },
                        [](const C::Not& n) { return "!" + text_of(*n.inner); },
                        [&](const C::And& a) { return list("and", a.members); },
                        [&](const C::Or& o) { return list("or", o.members); },
                    },
                    cond.variant());
}

// Two NaN numbers are unequal under value_eq, so a NaN result cannot be confirmed with this check.
inline ::testing::AssertionResult same_value(const V& actual, const V& expected) {
  if (value_eq(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << text_of(actual) << ", expected " << text_of(expected);
}
inline ::testing::AssertionResult same_cond(const C& actual, const C& expected) {
  if (cond_eq(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << text_of(actual) << ", expected " << text_of(expected);
}
// An unknown value or condition with exactly these reasons.
inline ::testing::AssertionResult has_reasons(const UnknownReasons& actual,
                                              const std::vector<UnknownReason>& expected) {
  // Compared position by position, so the expected list must follow the order of entries(), not
  // the order in which the reasons arose. An empty list matches only an unknown that carries no
  // reasons.
  if (std::ranges::equal(actual.entries(), expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "reasons " << text_of(actual);
}
inline ::testing::AssertionResult is_unknown(const V& value, const std::vector<UnknownReason>& expected) {
  const auto* u = value.as<V::Unknown>();
  // Fails with the printed value instead of reading reasons through a null pointer.
  if (u == nullptr) return ::testing::AssertionFailure() << "not unknown: " << text_of(value);
  return has_reasons(u->reasons, expected);
}
inline ::testing::AssertionResult is_unknown(const C& cond, const std::vector<UnknownReason>& expected) {
  const auto* u = cond.as<C::Unknown>();
  if (u == nullptr) return ::testing::AssertionFailure() << "not unknown: " << text_of(cond);
  return has_reasons(u->reasons, expected);
}

}  // namespace velmar::mql5::testing
