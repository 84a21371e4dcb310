/*
 * Holds check_request to its rules from both sides, with a fixed today so that the date checks
 * give the same answer on every run. One table sends faulty requests and compares the whole
 * displayed error, code and message; some rows hold more than one fault and so fix the order of
 * the checks as well. The second test covers the normalised fields and ranges that lie exactly on
 * a limit.
 */
#include "binance/download_request.hpp"

#include <gtest/gtest.h>

namespace velmar::binance {
namespace {

using namespace std::chrono;

// The latest day a request may ask for is the day before this one, 2024-04-09.
const Day kToday = sys_days(year(2024) / April / 10);

std::string refusal(std::string_view message) { return "binance_request: " + std::string(message); }

TEST(CheckRequest, RefusesWithTheFirstFailingCheck) {
  struct Case {
    Request request;
    std::string error;
  };
  const std::string supported =
      "FDUSD, USDT, USDC, TUSD, BUSD, DAI, BTC, ETH, BNB, EUR, TRY, BRL, ARS, JPY, MXN, GBP";
  const std::string pair = refusal("Use a Binance spot pair written without separators, for example BTCUSDT.");
  // The empty symbol with three bad fields shows that the pair is checked first; 2h with two
  // unreadable dates puts the interval before the dates. 2024-04-11 to 2024-04-10 breaks both the
  // availability and the order rule, and availability wins. At 1m, 31 + 29 + 10 = 70 days make 70
  // * 1440 = 100800 candles; at 5m, 366 days make 366 * 288 = 105408, and 100000 / 288 rounds down
  // to 347 days.
  const std::vector<Case> cases = {
      {{"BTC/USDT", "1h", "2024-01-01", "2024-01-02"}, pair},
      {{"BTC-USDT", "1h", "2024-01-01", "2024-01-02"}, pair},
      {{"BTCU", "1h", "2024-01-01", "2024-01-02"}, pair},
      {{std::string(21, 'A'), "1h", "2024-01-01", "2024-01-02"}, pair},
      {{"BTCÜSDT", "1h", "2024-01-01", "2024-01-02"}, pair},
      {{"", "bad", "bad", "bad"}, pair},
      {{"btcxyz", "1h", "2024-01-01", "2024-01-02"},
       refusal("VELMAR cannot tell the quote currency of BTCXYZ. Supported quotes: " + supported + ".")},
      {{"BTCUSDT", "1H", "2024-01-01", "2024-01-02"}, refusal("Interval must be one of 1m, 5m, 15m, 30m, 1h, 4h, 1d.")},
      {{"BTCUSDT", "2h", "x", "x"}, refusal("Interval must be one of 1m, 5m, 15m, 30m, 1h, 4h, 1d.")},
      {{"BTCUSDT", "1h", "2024/01/01", "x"}, refusal("From must be a date written YYYY-MM-DD.")},
      {{"BTCUSDT", "1h", "2023-02-29", "x"}, refusal("From must be a date written YYYY-MM-DD.")},
      {{"BTCUSDT", "1h", "+2024-01-01", "x"}, refusal("From must be a date written YYYY-MM-DD.")},
      {{"BTCUSDT", "1h", "2024-01-01", "2024-13-01"}, refusal("To must be a date written YYYY-MM-DD.")},
      {{"BTCUSDT", "1h", "2024-04-11", "2024-04-10"},
       refusal("Binance publishes each day after it ends (UTC). The latest day available is 2024-04-09.")},
      {{"BTCUSDT", "1h", "2024-04-09", "2024-04-10"},
       refusal("Binance publishes each day after it ends (UTC). The latest day available is 2024-04-09.")},
      {{"BTCUSDT", "1h", "2024-03-02", "2024-03-01"}, refusal("From must be on or before To.")},
      {{"BTCUSDT", "1d", "2017-06-30", "2017-07-31"},
       refusal("Binance spot candles start in July 2017. Choose 2017-07-01 or later.")},
      {{"BTCUSDT", "1m", "2024-01-01", "2024-03-10"},
       refusal("That range has 100800 1m candles, and a dataset holds up to 100000. At 1m choose at most 69 days, or "
               "a longer interval.")},
      {{"BTCUSDT", "5m", "2023-01-01", "2024-01-01"},
       refusal("That range has 105408 5m candles, and a dataset holds up to 100000. At 5m choose at most 347 days, "
               "or a longer interval.")},
  };
  for (const Case& c : cases) {
    auto checked = check_request(c.request, kToday);
    ASSERT_FALSE(checked) << c.error;
    EXPECT_EQ(checked.error().display(), c.error) << c.request.symbol << " " << c.request.from;
  }
}

TEST(CheckRequest, NormalisesWhatItAccepts) {
  // The symbol starts with a non-breaking space, so trimming covers more than ASCII blanks;
  // 2024-3-9 shows that month and day need no leading zero.
  auto checked = check_request({"\u00a0 btcUsdt \t", " 1m ", " 2024-01-01", "2024-3-9 "}, kToday);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->symbol, "BTCUSDT");
  EXPECT_EQ(checked->base, "BTC");
  EXPECT_EQ(checked->quote, "USDT");
  EXPECT_EQ(checked->interval.seconds, 60u);
  EXPECT_EQ(checked->from, sys_days(year(2024) / January / 1));
  EXPECT_EQ(checked->to, sys_days(year(2024) / March / 9));  // 69 days: 99,360 candles

  // Edges that still pass: the first spot day, yesterday as the last day, and a range of a single
  // day.
  for (const Request& r : {Request{"ETHBTC", "1d", "2017-07-01", "2024-04-09"},
                           Request{"BTCUSDT", "1h", "2024-04-09", "2024-04-09"}})
    EXPECT_TRUE(check_request(r, kToday)) << r.from;
}

}  // namespace
}  // namespace velmar::binance
