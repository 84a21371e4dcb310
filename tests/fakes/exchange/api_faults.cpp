/*
 * Reads the JSON form of the API switches into an ApiSwitches that starts from its defaults, so a
 * key left out leaves its switch as it was. An unknown key throws, so a misspelt switch stops the
 * test instead of silently doing nothing.
 */
#include "api_faults.hpp"

#include <stdexcept>

namespace velmar::fakes {
namespace {

using nlohmann::json;

ApiFault fault_of(const json& value) {
  ApiFault f;
  for (const auto& [key, v] : value.items()) {
    if (key == "status") f.status = v.get<int>();
    else if (key == "body") f.body = v.get<std::string>();
    else if (key == "delayMs") f.delay_ms = v.get<int>();
    else throw std::invalid_argument("unknown api fault key " + key);
  }
  return f;
}

}  // namespace

ApiSwitches api_switches_from_json(const json& value) {
  ApiSwitches s;
  try {
    if (!value.is_object()) throw std::invalid_argument("the api switches must be an object");
    for (const auto& [key, v] : value.items()) {
      if (key == "now") s.now = v.get<std::int64_t>();
      else if (key == "symbols") s.symbols = v.get<std::set<std::string>>();
      else if (key == "unlisted") s.unlisted = v.get<std::set<std::string>>();
      else if (key == "listings") s.listings = v.get<std::map<std::string, std::int64_t>>();
      else if (key == "klines") {
        for (const auto& [symbol, fault] : v.items()) s.klines[symbol] = fault_of(fault);
      } else if (key == "tickers") s.tickers = fault_of(v);
      else if (key == "tickerFields") {
        for (const auto& [symbol, fields] : v.items()) {
          if (!fields.is_object()) throw std::invalid_argument("ticker fields must be an object");
          s.ticker_fields[symbol] = fields;
        }
      } else throw std::invalid_argument("unknown api switch " + key);
    }
  } catch (const json::exception& e) {
    // nlohmann's exceptions do not derive from std::invalid_argument, so a value of the wrong type
    // is rethrown as one here, which leaves callers a single type to catch. The
    // std::invalid_argument thrown above passes this handler unchanged.
    throw std::invalid_argument(e.what());
  }
  return s;
}

}  // namespace velmar::fakes
