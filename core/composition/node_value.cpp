/*
 * Dispatches on the held value, a series, windows over a series, or candles, to validate it,
 * describe its unit, alignment and shape, or hand it over. Windows borrow unit and alignment from
 * their inner series.
 */
#include "composition/node_value.hpp"

namespace velmar::composition {

namespace {
constexpr std::uint32_t kMaxPeriod = 100'000;

struct Checker {
  Result<void> operator()(const Series& s) const { return s.check(); }
  Result<void> operator()(const Windows& w) const {
    VELMAR_CHECK(w.series.check());
    // Zero is refused as an empty window, and 100,000 itself is still allowed.
    if (w.period == 0 || w.period > kMaxPeriod) {
      return fail("parameter", "Window period must be between 1 and 100,000.");
    }
    return {};
  }
  Result<void> operator()(const Candles& c) const { return c.check(); }
};

struct Signer {
  ValueSignature operator()(const Series& s) const { return {s.unit, s.alignment, Shape::series}; }
  ValueSignature operator()(const Windows& w) const { return {w.series.unit, w.series.alignment, Shape::windows}; }
  ValueSignature operator()(const Candles& c) const { return {c.unit, c.alignment, Shape::candles}; }
};
}  // namespace

Result<void> NodeValue::check() const { return std::visit(Checker{}, value_); }

ValueSignature NodeValue::signature() const { return std::visit(Signer{}, value_); }

// Callable only on an expiring value, because success moves the contents out. On a shape mismatch
// nothing is moved and an error is returned.
Result<Series> NodeValue::into_series() && {
  if (auto* s = std::get_if<Series>(&value_)) return std::move(*s);
  return fail("shape", "A numeric series is required.");
}

Result<Candles> NodeValue::into_candles() && {
  if (auto* c = std::get_if<Candles>(&value_)) return std::move(*c);
  return fail("shape", "Candles are required. Connect a Candles node.");
}

}  // namespace velmar::composition
