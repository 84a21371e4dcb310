#pragma once
// Where the exchange's three public endpoints are: the fixed https constants in production, or
// the base URLs of a loopback fake on the test path.
//   Endpoints live = Endpoints::production();                       // https://data.binance.vision/data/spot ...
//   Endpoints fake = Endpoints::at("http://127.0.0.1:5000", "http://127.0.0.1:5000");
//   auto agent = exchange_agent(fake);                               // asks plain http as well
#include <memory>
#include <string>
#include <string_view>

#include "http/http_agent.hpp"

namespace velmar::binance {

// Spot data root of the exchange's public data archive.
inline constexpr std::string_view ARCHIVE_SPOT_URL = "https://data.binance.vision/data/spot";
// Klines (candles) endpoint of the exchange's public market-data API.
inline constexpr std::string_view KLINES_URL = "https://api.binance.com/api/v3/klines";
// 24-hour ticker endpoint of the same API.
inline constexpr std::string_view TICKER_URL = "https://api.binance.com/api/v3/ticker/24hr";

// The fixed paths below the two hosts.
inline constexpr std::string_view kArchiveSpotPath = "/data/spot";
inline constexpr std::string_view kKlinesPath = "/api/v3/klines";
inline constexpr std::string_view kTickerPath = "/api/v3/ticker/24hr";

struct Endpoints {
  std::string archive_spot_url;
  std::string klines_url;
  std::string ticker_url;

  [[nodiscard]] static Endpoints production();
  // The fixed paths below base URLs such as "http://127.0.0.1:5000" (a trailing "/" is dropped);
  // an empty base keeps that host's production address.
  [[nodiscard]] static Endpoints at(std::string_view api_base, std::string_view archive_base);

  [[nodiscard]] bool is_production() const;
  // The host names that messages and the dataset source name ("data.binance.vision").
  [[nodiscard]] std::string archive_host() const;
  [[nodiscard]] std::string api_host() const;

  friend bool operator==(const Endpoints&, const Endpoints&) = default;
};

// The source line of the market-data answers: "Binance spot market data ({api host}), for display only".
[[nodiscard]] std::string market_data_source(const Endpoints& endpoints);

// The host name of a URL: what stands between "://" and the next ":", "/" or "?".
[[nodiscard]] std::string host_of(std::string_view url);

// A fresh agent with the user agent "VELMAR/0.16.2" for one call: https only for the production
// endpoints, plain http as well for a fake's.
[[nodiscard]] std::unique_ptr<http::Agent> exchange_agent(const Endpoints& endpoints);

}  // namespace velmar::binance
