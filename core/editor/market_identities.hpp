#pragma once
// The built-in instrument identities a market reference node can carry; names only, no prices.
//   nlohmann::json rows = market_reference_identities();   // 15 objects, "crypto:BTCUSDT" first
#include <nlohmann/json.hpp>

namespace velmar::editor {

// One {"id", "symbol", "name", "assetClass", "quoteCurrency", "availability"} per identity, in table order.
[[nodiscard]] nlohmann::json market_reference_identities();

}  // namespace velmar::editor
