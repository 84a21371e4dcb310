/*
 * Measures symbolic values and conditions and tells why a value cannot serve as a number.
 * value_size and cond_size call each other, since values hold conditions and comparisons hold
 * values; a Calc ends the descent because it stored its size when it was built. Sums go through
 * add_sizes, so sizes saturate instead of wrapping.
 */
#include "mql5/value/symbolic_value.hpp"

#include <algorithm>
#include <array>

#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/internal/saturating.hpp"
#include "mql5/value/value_texts.hpp"

namespace velmar::mql5 {
namespace {}  // namespace

ComparisonOp negated(ComparisonOp op) {
  // Indexed by the enum's numeric value: lt is 0 and finds ge, eq is 4 and finds ne. A change to
  // the order of ComparisonOp must be made here as well.
  static constexpr std::array<ComparisonOp, 6> table = {ComparisonOp::ge, ComparisonOp::gt, ComparisonOp::le,
                                                        ComparisonOp::lt, ComparisonOp::ne, ComparisonOp::eq};
  return table[static_cast<std::size_t>(op)];
}

std::uint32_t calc_depth(const SymbolicValue& value) {
  const auto* calc = value.as<SymbolicValue::Calc>();
  return calc != nullptr ? calc->depth() : 0;
}

// Size and depth read the members, not the parameters, which have been moved from by then; left_
// and right_ must therefore stay declared before size_ and depth_. Neither operand may be none.
// For (x - 1) + 2 the size is 1 + 3 + 1 = 5 and the depth 1 + max(1, 0) = 2.
SymbolicValue::Calc::Calc(CalcOp op, Shared<SymbolicValue> left, Shared<SymbolicValue> right)
    : op_(op),
      left_(std::move(left)),
      right_(std::move(right)),
      size_(internal::add_sizes(1, internal::add_sizes(value_size(*left_), value_size(*right_)))),
      depth_(1 + std::max(calc_depth(*left_), calc_depth(*right_))) {}

SymbolicValue::Calc::Calc(CalcOp op, SymbolicValue left, SymbolicValue right)
    : Calc(op, Shared(std::move(left)), Shared(std::move(right))) {}

const std::vector<SymbolicCond>* SymbolicCond::list_members() const {
  if (const auto* a = as<And>()) return &a->members;
  if (const auto* o = as<Or>()) return &o->members;
  return nullptr;
}

// Counts paths, not distinct objects: a Calc of size 3 used as both operands gives 1 + 3 + 3 = 7.
// Conditions and selects store no size and are walked on each call.
std::uint64_t value_size(const SymbolicValue& value) {
  using V = SymbolicValue;
  if (const auto* calc = value.as<V::Calc>()) return calc->size();
  if (const auto* c = value.as<V::Condition>()) return cond_size(*c->cond);
  if (const auto* s = value.as<V::Select>()) {
    return internal::add_sizes(
        1, internal::add_sizes(cond_size(*s->cond),
                               internal::add_sizes(value_size(*s->then_value), value_size(*s->else_value))));
  }
  return 1;
}

std::uint64_t cond_size(const SymbolicCond& cond) {
  using C = SymbolicCond;
  if (const auto* n = cond.as<C::Not>()) return internal::add_sizes(1, cond_size(*n->inner));
  if (const auto* cmp = cond.as<C::Compare>()) {
    return internal::add_sizes(1, internal::add_sizes(value_size(cmp->left), value_size(cmp->right)));
  }
  if (const auto* members = cond.list_members()) {
    // The list itself counts 1, so an And of two comparisons between plain values is 1 + 3 + 3 = 7
    // and an empty list is 1.
    std::uint64_t size = 1;
    for (const SymbolicCond& m : *members) size = internal::add_sizes(size, cond_size(m));
    return size;
  }
  return 1;
}

// Judges only the outermost kind: a Calc passes even if an operand is Unknown. An Unknown always
// yields an engaged optional, even with an empty list of reasons, so callers must test the
// optional and not the list.
std::optional<UnknownReasons> value_obstacle(const SymbolicValue& value) {
  using V = SymbolicValue;
  using Obstacle = std::optional<UnknownReasons>;
  const auto untraced = [](std::string_view text) { return Obstacle(UnknownReasons(ReasonKind::untraced, text)); };
  // The exact overloads win over the generic one at the end, which reports no obstacle; a kind
  // added to the variant lands there unless it gets its own line. Every handler returns Obstacle
  // because std::visit needs one common return type.
  return std::visit(internal::Overloaded{
                        [&](const V::Unset&) { return untraced(texts::no_value_yet); },
                        [](const V::IndicatorHandle&) {
                          return Obstacle(UnknownReasons(ReasonKind::bookkeeping, texts::indicator_handle));
                        },
                        [&](const V::CopiedArray&) { return untraced(texts::not_a_number); },
                        [&](const V::CandleRecord&) { return untraced(texts::not_a_number); },
                        [&](const V::ExtremePosition&) { return untraced(texts::not_a_number); },
                        [](const V::DateTime&) { return Obstacle(UnknownReasons(ReasonKind::date_or_clock, "")); },
                        [&](const V::WindowCandle&) { return untraced(texts::window_candle); },
                        [&](const V::ArrayPosition&) { return untraced(texts::array_position); },
                        [](const V::Unknown& u) { return Obstacle(u.reasons); },
                        [](const auto&) { return Obstacle(); },
                    },
                    value.variant());
}

}  // namespace velmar::mql5
