#pragma once
// Small readings of values and condition lists shared by the algebra's files.
#include <optional>
#include <utility>
#include <vector>

#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5::internal {

// A Number, or a Bool as 0 or 1.
[[nodiscard]] inline std::optional<double> plain_number(const SymbolicValue& value) {
  if (const auto* n = value.as<SymbolicValue::Number>()) return n->value;
  if (const auto* b = value.as<SymbolicValue::Bool>()) return b->value ? 1.0 : 0.0;
  return std::nullopt;
}

// A text, a named constant or a condition: what calculations and comparisons refuse.
[[nodiscard]] inline bool is_text_like(const SymbolicValue& value) {
  return value.is<SymbolicValue::Text>() || value.is<SymbolicValue::NamedConstant>() ||
         value.is<SymbolicValue::Condition>();
}

// The kind of an And or an Or.
[[nodiscard]] inline ListKind list_kind(const SymbolicCond& list) {
  return list.is<SymbolicCond::And>() ? ListKind::and_ : ListKind::or_;
}

[[nodiscard]] inline SymbolicCond list_of(ListKind kind, std::vector<SymbolicCond> members) {
  if (kind == ListKind::and_) return SymbolicCond::And{std::move(members)};
  return SymbolicCond::Or{std::move(members)};
}

// Each member of a list through `f`, in order.
template <class F>
[[nodiscard]] std::vector<SymbolicCond> map_members(const std::vector<SymbolicCond>& members, F&& f) {
  std::vector<SymbolicCond> mapped;
  mapped.reserve(members.size());
  for (const SymbolicCond& m : members) mapped.push_back(f(m));
  return mapped;
}

}  // namespace velmar::mql5::internal
