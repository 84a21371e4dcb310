/*
 * Validates a series one rule at a time and stops at the first that fails. Sizes come before
 * contents, and values are tested for finiteness before a signal is held to 0 and 1.
 */
#include "composition/series.hpp"

namespace velmar::composition {

Result<void> Series::check() const {
  if (values.size() > kMaxObservations) return fail("size_limit", "A series is limited to 100,000 observations.");
  if (alignment.size() != values.size() || !alignment.strictly_increasing()) {
    return fail("time_alignment", "Series timestamps must be strictly increasing and match the number of values.");
  }
  if (!alignment.market_complete()) {
    return fail("market_context",
                "Symbol, venue, currency, timezone, calendar, session and a positive interval are required.");
  }
  // Only prices are compared with the market: a USD price on a EUR market fails, while a ratio
  // passes here.
  if (unit.is(Unit::Kind::price) && unit.text() != alignment.market().currency) {
    return fail("unit", "Price currency differs from the market context.");
  }
  if (!values.all_known_finite()) return fail("non_finite", "NaN and infinity are not valid observations.");
  if (unit.is(Unit::Kind::signal) && !values.all_known_binary()) {
    return fail("signal", "A condition series only contains true (1), false (0) or unknown observations.");
  }
  return {};
}

}  // namespace velmar::composition
