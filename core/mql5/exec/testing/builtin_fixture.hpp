#pragma once
// Readings of what a test program's built-in calls left behind.
//   V r = value_of("MathMax(2, 3)");                  // 3: OnTick stores it in the global r
//   expect_values(cases);                             // {expression, value} rows
//   ByteSpan at = span_of(p, "Point()");              // where that code stands in the source
//   const ArrayCopy* copy = copy_in(p.global("buf"));  // null unless buf holds a copied array
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mql5/exec/testing/exec_fixture.hpp"

namespace velmar::mql5::testing {

// What OnTick stores in r for `expr`, after `decls` (which declare r when its type matters).
inline V value_of(std::string_view expr, std::string_view decls = "", std::optional<double> point = std::nullopt) {
  Program p(std::string(decls) + "\nvoid OnTick() { r = " + std::string(expr) + "; }\n", point);
  (void)p.call("OnTick");
  return p.global("r");
}

struct ExprCase {
  const char* expr;
  V expected;
};
// Each expression evaluated in a program of its own, after `decls`.
inline void expect_values(std::span<const ExprCase> cases, std::string_view decls = "") {
  for (const ExprCase& c : cases) EXPECT_TRUE(same_value(value_of(c.expr, decls), c.expected)) << c.expr;
}

// The bytes of the first `code` after `after`.
inline ByteSpan span_of(const Program& p, std::string_view code, std::string_view after = "") {
  const std::size_t start = p.source.find(code, p.source.find(after));
  EXPECT_NE(start, std::string::npos) << code;
  return ByteSpan{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(start + code.size())};
}

inline const ArrayCopy* copy_in(const V& value) {
  const auto* copied = value.as<V::CopiedArray>();
  return copied != nullptr ? &*copied->copy : nullptr;
}

}  // namespace velmar::mql5::testing
