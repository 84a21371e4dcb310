/*
 * Validates a set of candles from the lists as a whole down to single candles, and returns the
 * first failure it meets. The pass over single candles is skipped when the five lists are marked
 * as having passed together, and a full pass sets that mark.
 */
#include "composition/candles.hpp"

#include <array>
#include <cmath>

namespace velmar::composition {

namespace {

// Known flags are counted first: 0 of 5 is a gap and passes, 1 to 4 is an error. Finiteness is
// tested before the order of the prices because comparisons with NaN are false, so a NaN would
// slip through that test.
Result<void> check_candle(const Candles& c, std::size_t i) {
  std::array<const Observations*, 5> fields = {&c.open, &c.high, &c.low, &c.close, &c.volume};
  int known = 0;
  for (const auto* f : fields) known += f->is_known(i) ? 1 : 0;
  if (known == 0) return {};
  if (known != 5) return fail("candles", "A candle is either complete or entirely missing.");
  for (const auto* f : fields) {
    if (!std::isfinite(f->values()[i])) return fail("non_finite", "NaN and infinity are not valid observations.");
  }
  double open = c.open.values()[i], high = c.high.values()[i], low = c.low.values()[i];
  double close = c.close.values()[i], volume = c.volume.values()[i];
  if (low > close || low > open || open > high || low > high || close > high || volume < 0) {
    return fail("candles", "Each candle needs low <= open, close <= high and a volume of zero or more.");
  }
  return {};
}

}  // namespace

Result<void> Candles::check() const {
  std::size_t n = close.size();
  if (open.size() != n || high.size() != n || low.size() != n || volume.size() != n) {
    return fail("candles", "Open, high, low, close and volume must have one value per candle.");
  }
  // Runs even for marked lists, because the alignment and unit can change while the five buffers
  // stay the same.
  VELMAR_CHECK(closes().check());
  if (!unit.is(Unit::Kind::price)) return fail("unit", "Candle prices need a price unit.");
  // The candles depend on the five lists alone: their buffers remember that they passed.
  const std::array<const Observations*, 5> lists = {&open, &high, &low, &close, &volume};
  if (Observations::checked_together(lists)) return {};
  for (std::size_t i = 0; i < n; ++i) VELMAR_CHECK(check_candle(*this, i));
  Observations::mark_checked_together(lists);
  for (const Observations* list : lists) list->vouch_all_known_finite();
  return {};
}

Series Candles::closes() const { return Series{unit, alignment, close, warmup}; }

}  // namespace velmar::composition
