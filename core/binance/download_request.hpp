#pragma once
// A download request and its nine checks: a spot pair, one of seven intervals, two UTC days before
// today, from July 2017 on, at most 100,000 candles.
//   VELMAR_TRY(CheckedRequest r, check_request({" btcusdt ", "1h", "2024-01-01", "2024-03-31"}, today));
//   r.symbol;                  // "BTCUSDT"
//   r.interval.seconds;        // 3600
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "binance/utc_calendar.hpp"
#include "support/coded_error.hpp"

namespace velmar::binance {

// The command's argument: four texts, each trimmed of white space before use.
struct Request {
  std::string symbol;
  std::string interval;
  std::string from;  // first day, YYYY-MM-DD (UTC)
  std::string to;    // last day, inclusive

  friend bool operator==(const Request&, const Request&) = default;
};

struct Interval {
  std::string_view name;
  std::uint32_t seconds;
};

inline constexpr std::array<Interval, 7> kIntervals = {
    {{"1m", 60}, {"5m", 300}, {"15m", 900}, {"30m", 1800}, {"1h", 3600}, {"4h", 14400}, {"1d", 86400}}};

inline constexpr std::uint64_t kMaxCandleSlots = 100'000;
// The first day of the exchange's spot candles.
inline constexpr Day kFirstSpotDay{std::chrono::year(2017) / std::chrono::July / 1};

// A request that passed its checks.
struct CheckedRequest {
  std::string symbol;  // trimmed, upper-case
  std::string base;
  std::string quote;
  Interval interval;
  Day from;
  Day to;
};

// The checks in order; the first failure is "binance_request" with its message.
[[nodiscard]] support::Result<CheckedRequest> check_request(const Request& request, Day today);

}  // namespace velmar::binance
