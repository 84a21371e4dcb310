/*
 * Compares two symbolic trees recursively. The exported functions hand their arguments to a
 * comparison object, which checks that both sides hold the same variant alternative and then
 * visits the pair with the overload for that alternative. Overloads compare plain fields directly
 * and go back through the object for children, so one NaN rule holds for the whole tree. Shared
 * children match by identity before their contents are read. The comparison is purely structural:
 * operands and list members must agree in order, and no arithmetic or logical equivalence is
 * sought.
 */
#include "mql5/value/value_equality.hpp"

#include <algorithm>
#include <cmath>

#include "mql5/value/internal/same_structure.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using S = SymbolicSeries;
using C = SymbolicCond;

// Identity is only a shortcut here: two separate objects with the same text are equal too, so
// sharing never changes the result.
bool text_eq(const SharedText& a, const SharedText& b) { return same_object(a, b) || *a == *b; }

// Takes one side's timeframe and symbol, then the other's. Both must match, so the same price
// field and shift on two timeframes are different.
bool market_eq(const TimeframeArg& ta, const SymbolArg& sa, const TimeframeArg& tb, const SymbolArg& sb) {
  return timeframe_arg_eq(ta, tb) && text_arg_eq(sa, sb);
}

// One comparison; `nan_equal` makes it reflexive on NaN numbers.
class Equality {
 public:
  constexpr explicit Equality(bool nan_equal) : nan_equal_(nan_equal) {}

  // The kind check settles a number against a bool without a visit. There is no identity shortcut
  // at this level, so under the strict rule a value that directly holds a NaN is unequal even to
  // itself.
  bool value(const V& a, const V& b) const { return same_kind(a, b) && std::visit(*this, a.variant(), b.variant()); }
  bool series(const S& a, const S& b) const { return same_kind(a, b) && std::visit(*this, a.variant(), b.variant()); }
  bool cond(const C& a, const C& b) const { return same_kind(a, b) && std::visit(*this, a.variant(), b.variant()); }

  // Handles and indicator buffers come here through shared_handle(), so the same indicator on two
  // symbols gives different values.
  bool handle(const IndicatorCall& a, const IndicatorCall& b) const {
    return call(a, b) && text_arg_eq(a.symbol, b.symbol);
  }
  // Arguments pair up by position through value(), so the NaN rule reaches them and lists of
  // different lengths differ. An argument that is itself a handle is still compared with its
  // symbol, although the outer call leaves its own out.
  bool call(const IndicatorCall& a, const IndicatorCall& b) const {
    return a.name == b.name && timeframe_arg_eq(a.timeframe, b.timeframe) &&
           std::ranges::equal(a.arguments, b.arguments, [this](const V& x, const V& y) { return value(x, y); });
  }
  // The source kinds are checked before the visit, as in value(). Two absent counts match, while
  // an absent count and a count of 5 do not.
  bool copy(const ArrayCopy& a, const ArrayCopy& b) const {
    return a.start == b.start && a.as_series == b.as_series && same_kind_source(a.source, b.source) &&
           std::visit(*this, a.source, b.source) && a.count == b.count;
  }

  // Pairs of alternatives; a pair of different alternatives never reaches here with a meaning.
  template <class A, class B>
  bool operator()(const A&, const B&) const {
    // std::visit needs a callable for each combination of alternatives, and this template lets the
    // mixed pairs compile. Like pairs pick the non-template overloads; a new alternative without
    // its own overload would still compile, land here and be unequal even to a copy of itself.
    return false;
  }

  // Values.
  bool operator()(const V::Unset&, const V::Unset&) const { return true; }
  bool operator()(const V::Number& a, const V::Number& b) const { return number(a.value, b.value); }
  bool operator()(const V::Bool& a, const V::Bool& b) const { return a.value == b.value; }
  bool operator()(const V::Text& a, const V::Text& b) const { return text_eq(a.text, b.text); }
  bool operator()(const V::NamedConstant& a, const V::NamedConstant& b) const { return text_eq(a.name, b.name); }
  // A series held as a value has a variant of its own, so this starts a second visit with its own
  // kind check.
  bool operator()(const S& a, const S& b) const { return series(a, b); }
  bool operator()(const V::Calc& a, const V::Calc& b) const {
    // Left is matched with left and right with right, so close + 1 and 1 + close are different.
    return a.op() == b.op() && shared(a.shared_left(), b.shared_left()) && shared(a.shared_right(), b.shared_right());
  }
  bool operator()(const V::Condition& a, const V::Condition& b) const { return shared(a.cond, b.cond); }
  bool operator()(const V::IndicatorHandle& a, const V::IndicatorHandle& b) const {
    return shared_handle(a.call, b.call);
  }
  bool operator()(const V::CopiedArray& a, const V::CopiedArray& b) const { return shared(a.copy, b.copy); }
  bool operator()(const V::CandleRecord& a, const V::CandleRecord& b) const {
    return market_eq(a.timeframe, a.symbol, b.timeframe, b.symbol) && a.index == b.index;
  }
  bool operator()(const V::ExtremePosition& a, const V::ExtremePosition& b) const {
    return market_eq(a.timeframe, a.symbol, b.timeframe, b.symbol) && a.count == b.count && a.start == b.start &&
           a.highest == b.highest && a.field == b.field;
  }
  bool operator()(const V::Select& a, const V::Select& b) const {
    return shared(a.cond, b.cond) && shared(a.then_value, b.then_value) && shared(a.else_value, b.else_value);
  }
  bool operator()(const V::DateTime& a, const V::DateTime& b) const {
    // Only the offset follows the NaN rule; equal offsets with different clock flags are still
    // different dates.
    return number(a.offset, b.offset) && a.candles_back == b.candles_back && a.from_now == b.from_now && a.utc == b.utc;
  }
  bool operator()(const V::WindowCandle& a, const V::WindowCandle& b) const {
    return shared(a.copy, b.copy) && a.index == b.index;
  }
  bool operator()(const V::ArrayPosition& a, const V::ArrayPosition& b) const {
    return shared(a.copy, b.copy) && a.maximum == b.maximum;
  }
  // Unknown values compare by their reasons, whereas unknown conditions below compare by span
  // alone.
  bool operator()(const V::Unknown& a, const V::Unknown& b) const { return reasons_eq(a.reasons, b.reasons); }

  // Series.
  bool operator()(const S::Price& a, const S::Price& b) const {
    return market_eq(a.timeframe, a.symbol, b.timeframe, b.symbol) && a.shift == b.shift && a.field == b.field;
  }
  bool operator()(const S::IndicatorBuffer& a, const S::IndicatorBuffer& b) const {
    return shared_handle(a.call, b.call) && a.buffer == b.buffer && a.shift == b.shift;
  }
  bool operator()(const S::Extreme& a, const S::Extreme& b) const {
    return market_eq(a.timeframe, a.symbol, b.timeframe, b.symbol) && a.count == b.count && a.shift == b.shift &&
           a.highest == b.highest && a.field == b.field;
  }
  bool operator()(const S::TimePart& a, const S::TimePart& b) const {
    return a.shift == b.shift && a.part == b.part && a.utc == b.utc;
  }
  bool operator()(const S::CandlesSince& a, const S::CandlesSince& b) const {
    return shared(a.cond, b.cond) && a.shift == b.shift;
  }
  bool operator()(const S::ValueWhen& a, const S::ValueWhen& b) const {
    return shared(a.cond, b.cond) && shared(a.value, b.value) && text_eq(a.name, b.name) && a.shift == b.shift;
  }
  bool operator()(const S::KeptVariable& a, const S::KeptVariable& b) const { return text_eq(a.name, b.name); }
  bool operator()(const S::SessionExtreme& a, const S::SessionExtreme& b) const {
    return market_eq(a.timeframe, a.symbol, b.timeframe, b.symbol) && a.start == b.start && a.end == b.end &&
           a.shift == b.shift && a.highest == b.highest && a.utc == b.utc && a.field == b.field;
  }
  bool operator()(const S::EntriesToday& a, const S::EntriesToday& b) const { return a.flag == b.flag; }

  // Conditions.
  bool operator()(const C::Const& a, const C::Const& b) const { return a.value == b.value; }
  bool operator()(const C::Compare& a, const C::Compare& b) const {
    // The span counts as well: the same comparison at spans 1 and 2 is two different conditions.
    return a.op == b.op && value(a.left, b.left) && value(a.right, b.right) && a.span == b.span;
  }
  bool operator()(const C::Unknown& a, const C::Unknown& b) const { return a.span == b.span; }
  bool operator()(const C::Not& a, const C::Not& b) const { return shared(a.inner, b.inner); }
  bool operator()(const C::And& a, const C::And& b) const { return members(a.members, b.members); }
  bool operator()(const C::Or& a, const C::Or& b) const { return members(a.members, b.members); }

  // Array sources.
  bool operator()(const ArrayCopy::IndicatorBuffer& a, const ArrayCopy::IndicatorBuffer& b) const {
    return shared_handle(a.call, b.call) && a.buffer == b.buffer;
  }
  bool operator()(const ArrayCopy::Prices& a, const ArrayCopy::Prices& b) const {
    return market_eq(a.timeframe, a.symbol, b.timeframe, b.symbol) && a.field == b.field;
  }
  bool operator()(const ArrayCopy::CandleRecords& a, const ArrayCopy::CandleRecords& b) const {
    return market_eq(a.timeframe, a.symbol, b.timeframe, b.symbol);
  }
  bool operator()(const ArrayCopy::WindowOfTime& a, const ArrayCopy::WindowOfTime& b) const {
    return market_eq(a.timeframe, a.symbol, b.timeframe, b.symbol) && a.start == b.start && a.end == b.end &&
           a.utc == b.utc && a.field == b.field;
  }
  bool operator()(const ArrayCopy::Unknown& a, const ArrayCopy::Unknown& b) const {
    return reasons_eq(a.reasons, b.reasons);
  }

 private:
  template <class T>
  static bool same_kind(const T& a, const T& b) {
    return a.variant().index() == b.variant().index();
  }
  static bool same_kind_source(const ArrayCopy::Source& a, const ArrayCopy::Source& b) {
    return a.index() == b.index();
  }

  // Without nan_equal_ this is plain ==, so 0.0 matches -0.0 and NaN matches nothing. With it, two
  // NaNs match whatever their bits, but NaN against 2 still fails.
  bool number(double a, double b) const { return a == b || (nan_equal_ && std::isnan(a) && std::isnan(b)); }
  // The identity test affects the result as well as the cost: one NaN child shared by both sides
  // is equal under the strict rule, while two separate NaN children are not.
  bool shared(const Shared<V>& a, const Shared<V>& b) const { return same_object(a, b) || value(*a, *b); }
  bool shared(const Shared<C>& a, const Shared<C>& b) const { return same_object(a, b) || cond(*a, *b); }
  bool shared(const Shared<ArrayCopy>& a, const Shared<ArrayCopy>& b) const {
    return same_object(a, b) || copy(*a, *b);
  }
  bool shared_handle(const Shared<IndicatorCall>& a, const Shared<IndicatorCall>& b) const {
    return same_object(a, b) || handle(*a, *b);
  }
  // Members pair up by position, so the same two conditions in reverse order are unequal. Two
  // empty lists are equal.
  bool members(const std::vector<C>& a, const std::vector<C>& b) const {
    return std::ranges::equal(a, b, [this](const C& x, const C& y) { return cond(x, y); });
  }

  bool nan_equal_;
};

constexpr Equality strict{false};

}  // namespace

bool value_eq(const SymbolicValue& a, const SymbolicValue& b) { return strict.value(a, b); }
bool series_eq(const SymbolicSeries& a, const SymbolicSeries& b) { return strict.series(a, b); }
bool cond_eq(const SymbolicCond& a, const SymbolicCond& b) { return strict.cond(a, b); }
bool indicator_call_eq(const IndicatorCall& a, const IndicatorCall& b) { return strict.call(a, b); }
bool indicator_handle_eq(const IndicatorCall& a, const IndicatorCall& b) { return strict.handle(a, b); }
bool array_copy_eq(const ArrayCopy& a, const ArrayCopy& b) { return strict.copy(a, b); }

// A condition with an unshared NaN equals its copy here, although cond_eq answers false for the
// same pair.
bool internal::same_structure(const SymbolicCond& a, const SymbolicCond& b) { return Equality(true).cond(a, b); }

}  // namespace velmar::mql5
