/*
 * Builds the shared, immutable block behind a time axis and compares axes by content. The facts
 * about order and market are worked out in the constructor, so reading them later costs nothing.
 */
#include "composition/alignment.hpp"

#include <algorithm>
#include <functional>

#include "composition/internal/white_space.hpp"

namespace velmar::composition {

bool MarketContext::is_complete() const {
  return interval_seconds != 0 && !internal::is_blank(symbol) && !internal::is_blank(venue) &&
         !internal::is_blank(currency) && !internal::is_blank(timezone) && !internal::is_blank(calendar) &&
         !internal::is_blank(session);
}

nlohmann::json MarketContext::to_value() const {
  return {{"symbol", symbol},
          {"venue", venue},
          {"currency", currency},
          {"timezone", timezone},
          {"calendar", calendar},
          {"session", session},
          {"intervalSeconds", interval_seconds}};
}

Alignment::Alignment() : Alignment(MarketContext{}, {}) {}

namespace {

bool is_strictly_increasing(std::span<const std::int64_t> times) {
  // Searches for a neighbour that is not greater than the one before, so repeated times fail too;
  // an empty or single-element axis passes.
  return std::ranges::adjacent_find(times, std::greater_equal<>{}) == times.end();
}

}  // namespace

Alignment::Alignment(MarketContext market, std::vector<std::int64_t> timestamps) {
  // Both flags must be taken before the moves below, which leave the market and the timestamps
  // without dependable contents.
  bool increasing = is_strictly_increasing(timestamps);
  bool complete = market.is_complete();
  data_ = std::make_shared<const Data>(Data{std::move(market), std::move(timestamps), increasing, complete});
}

bool operator==(const Alignment& a, const Alignment& b) {
  if (a.same_buffer(b)) return true;
  return a.market() == b.market() && std::ranges::equal(a.timestamps(), b.timestamps());
}

}  // namespace velmar::composition
