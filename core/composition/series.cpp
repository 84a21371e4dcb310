#include "composition/series.hpp"

#include <cmath>

namespace velmar::composition {

namespace {

bool strictly_increasing(std::span<const std::int64_t> times) {
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (times[i] <= times[i - 1]) return false;
  }
  return true;
}

bool all_known_finite(const Observations& obs) {
  auto values = obs.values();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (obs.is_known(i) && !std::isfinite(values[i])) return false;
  }
  return true;
}

bool all_known_binary(const Observations& obs) {
  auto values = obs.values();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (obs.is_known(i) && values[i] != 0.0 && values[i] != 1.0) return false;
  }
  return true;
}

}  // namespace

Result<void> Series::check() const {
  if (values.size() > kMaxObservations) return fail("size_limit", "A series is limited to 100,000 observations.");
  if (alignment.size() != values.size() || !strictly_increasing(alignment.timestamps())) {
    return fail("time_alignment", "Series timestamps must be strictly increasing and match the number of values.");
  }
  if (!alignment.market().is_complete()) {
    return fail("market_context",
                "Symbol, venue, currency, timezone, calendar, session and a positive interval are required.");
  }
  if (unit.is(Unit::Kind::price) && unit.text() != alignment.market().currency) {
    return fail("unit", "Price currency differs from the market context.");
  }
  if (!all_known_finite(values)) return fail("non_finite", "NaN and infinity are not valid observations.");
  if (unit.is(Unit::Kind::signal) && !all_known_binary(values)) {
    return fail("signal", "A condition series only contains true (1), false (0) or unknown observations.");
  }
  return {};
}

}  // namespace velmar::composition
