/*
 * Checks the request rules, the row parsing, the chart summary and the paging of older candles,
 * with exact error texts. Most tests feed a canned body through ScriptedGet and look at the
 * result, at the URLs asked for or at the byte limits passed. The FakeKlines tests send the same
 * calls through a real agent to a fake exchange, which makes up candles from a listing time and a
 * clock set by the test. Times are built from kT0 and kHour, so boundary cases are written as one
 * millisecond or one candle more or less.
 */
#include "binance/live_candles.hpp"

#include <gtest/gtest.h>

#include "binance/testing/scripted_get.hpp"
#include "fake_candles.hpp"
#include "fake_exchange.hpp"

namespace velmar::binance {
namespace {

using support::Result;
using testing::ScriptedGet;

// In milliseconds, like the open and close times of the rows.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kT0 = 1'704'067'200'000;  // 2024-01-01 00:00 UTC

// A klines row in the exchange's form: prices as texts, 12 elements.
std::string row(std::int64_t open_time, std::string_view open, std::string_view high, std::string_view low,
                std::string_view close, std::string_view volume = "1.5", std::string_view quote = "150.0") {
  // The close time is one millisecond before the next hour, so rows an hour apart touch without
  // overlapping. The four elements after the quote volume fill the row up to 12 and are not read
  // by fetch_klines.
  return "[" + std::to_string(open_time) + ",\"" + std::string(open) + "\",\"" + std::string(high) + "\",\"" +
         std::string(low) + "\",\"" + std::string(close) + "\",\"" + std::string(volume) + "\"," +
         std::to_string(open_time + kHour - 1) + ",\"" + std::string(quote) + "\",7,\"0.5\",\"50.0\",\"0\"]";
}

// The symbol argument matters only for the "unknown_symbol" message; it is not compared with the
// rows.
Result<KlinesPage> fetch_body(const std::string& body) {
  const ScriptedGet get = ScriptedGet::body(body);
  return fetch_klines(get, "https://api.binance.com/api/v3/klines?symbol=BTCUSDT", "BTCUSDT");
}

// Reduces a result to one string so that a table can compare error code and message together. An
// unexpected success shows up as "ok", which matches none of the expected errors.
std::string display(const auto& result) { return result ? std::string("ok") : result.error().display(); }

TEST(ChartRequest, SymbolThenIntervalThenQuote) {
  struct Case {
    std::string_view symbol, interval, error;
  };
  // Rows with two faults pin the order of the checks: "BTCU" with "1H" reports the symbol, while
  // "ABCDEFG" with "2h" reports the interval, since the quote currency is looked at last. The
  // lower-case "abcdefg" shows that the message names the symbol after upper-casing.
  const Case refused[] = {
      {"BTC-USDT", "1h", "invalid_symbol: Write a spot pair such as BTCUSDT."},
      {"BTCU", "1h", "invalid_symbol: Write a spot pair such as BTCUSDT."},
      {"", "1h", "invalid_symbol: Write a spot pair such as BTCUSDT."},
      {"BTCU", "1H", "invalid_symbol: Write a spot pair such as BTCUSDT."},  // the symbol is checked first
      {"BTCUSDT", "1H", "invalid_interval: Choose 1h, 4h, 1d or 1w."},
      {"BTCUSDT", " 1h", "invalid_interval: Choose 1h, 4h, 1d or 1w."},
      {"BTCUSDT", "1m", "invalid_interval: Choose 1h, 4h, 1d or 1w."},
      {"abcdefg", "1h", "invalid_symbol: ABCDEFG does not end in a quote currency VELMAR knows, such as USDT."},
      {"ABCDEFG", "2h", "invalid_interval: Choose 1h, 4h, 1d or 1w."},
  };
  for (const Case& c : refused) EXPECT_EQ(display(check_chart_request(c.symbol, c.interval)), c.error) << c.symbol;

  // Spaces and a tab around the symbol are removed and the letters raised, so the URLs below
  // contain the clean form.
  auto btc = check_chart_request(" btcusdt \t", "1h");
  ASSERT_TRUE(btc) << btc.error();
  EXPECT_EQ(btc->symbol, "BTCUSDT");
  EXPECT_EQ(btc->base, "BTC");
  EXPECT_EQ(btc->quote, "USDT");
  EXPECT_EQ(btc->interval.seconds, 3600u);
  const Endpoints live = Endpoints::production();
  EXPECT_EQ(chart_url(live, *btc), "https://api.binance.com/api/v3/klines?symbol=BTCUSDT&interval=1h&limit=168");
  EXPECT_EQ(older_candles_url(live, *btc, 1'704'067'200'000),
            "https://api.binance.com/api/v3/klines?symbol=BTCUSDT&interval=1h&endTime=1704067200000&limit=1000");

  auto weekly = check_chart_request("ethbtc", "1w");
  ASSERT_TRUE(weekly);
  EXPECT_EQ(weekly->interval.seconds, 604'800u);
  EXPECT_EQ(weekly->interval.recent_candles, 260u);
  // With the limit of 168 in the chart URL and the weekly 260 above, these two lines complete the
  // recent counts of all four intervals.
  EXPECT_EQ(check_chart_request("USDTARS", "4h")->interval.recent_candles, 180u);
  EXPECT_EQ(check_chart_request("USDTARS", "1d")->interval.recent_candles, 365u);
}

TEST(Klines, RowsBecomeCandlesWithTheirChangeAndTheLastCloseTime) {
  // The second row's prices as JSON numbers, a volume of 0, and extra elements after the eighth.
  const std::string body = "[" + row(kT0, "100", "110", "95", "105") + "," +
                           "[" + std::to_string(kT0 + kHour) + ",105,120,100,115.5,0," +
                           std::to_string(kT0 + 2 * kHour - 1) + ",99.25,3,\"x\",{},null]]";
  auto page = fetch_body(body);
  ASSERT_TRUE(page) << page.error();
  // The close time comes from the second row, showing that each row replaces the one before.
  EXPECT_EQ(page->last_close_time, kT0 + 2 * kHour - 1);
  ASSERT_EQ(page->candles.size(), 2u);
  // The change is computed with the same operations in the same order as in fetch_klines, so the
  // doubles come out identical; a rearranged formula could differ in the last bit.
  EXPECT_EQ(page->candles[0], (LiveCandle{kT0, 100, 110, 95, 105, 1.5, 150.0, (105.0 / 100.0 - 1) * 100}));
  EXPECT_EQ(page->candles[1], (LiveCandle{kT0 + kHour, 105, 120, 100, 115.5, 0, 99.25, (115.5 / 105.0 - 1) * 100}));

  // An empty list is a valid page at this level, with the default close time of 0.
  auto empty = fetch_body("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->candles.empty());
  EXPECT_EQ(empty->last_close_time, 0);
}

// Each body breaks one rule, and its error shows which stage refused it: the list check, the
// reading of a row, or the order and price check. Because a row is read and its times and volumes
// checked before its prices, the three messages also pin that order.
TEST(Klines, RefusalsOfTheRequestTheBodyAndTheRows) {
  const std::string good = row(kT0, "100", "110", "95", "105");
  const std::string unreadable = "bad_response: Binance answered with a candle VELMAR cannot read.";
  const std::string impossible = "bad_response: Binance answered with candles out of order or with impossible prices.";
  const std::string not_a_list = "bad_response: Binance answered with something that is not a list of candles.";
  struct Case {
    std::string body, error;
  };
  // Times must be JSON integers, so a quoted number, 1704067200000.0 and 1e12 are all unreadable.
  // The most negative 64-bit value does parse and is then refused as below 0. 253402300800000 is
  // the first millisecond of the year 10000: one row opens there, and another opens a minute
  // earlier, inside the calendar, but closes there. Text after the closing bracket or a body cut
  // short fails in parsing, yet gives the same message as a body that is no list.
  const Case cases[] = {
      {"{}", not_a_list},
      {"[1]", not_a_list},
      {"[" + good + ",2]", not_a_list},
      {"[" + good + "] x", not_a_list},
      {"[[1,", not_a_list},
      {"[[\"1704067200000\",\"100\",\"110\",\"95\",\"105\",\"1\",1704070799999,\"1\"]]", unreadable},
      {"[[1704067200000.0,\"100\",\"110\",\"95\",\"105\",\"1\",1704070799999,\"1\"]]", unreadable},
      {"[[1704067200000,\"100\",\"110\",\"95\",\"105\",\"1\",1704070799999]]", unreadable},  // seven elements
      {"[[1704067200000,\"100\",\"110\",\"95\",\"105\",\"1\",1e12,\"1\"]]", unreadable},
      {"[[1704067200000,\"abc\",\"110\",\"95\",\"105\",\"1\",1704070799999,\"1\"]]", unreadable},
      {"[[1704067200000,\"100\",\"110\",\"95\",\"105\",\"1\",1704070799999,\"NaN\"]]", unreadable},
      {"[[1704067200000,\"100\",null,\"95\",\"105\",\"1\",1704070799999,\"1\"]]", unreadable},
      // Rows no market has: volumes below 0, a close before the open, times outside 1970 to 9999.
      {"[" + row(kT0, "100", "110", "95", "105", "-1") + "]", unreadable},
      {"[" + row(kT0, "100", "110", "95", "105", "1", "-0.5") + "]", unreadable},
      {"[[1704067200000,\"100\",\"110\",\"95\",\"105\",\"1\",1704067199999,\"1\"]]", unreadable},
      {"[[-9223372036854775808,\"100\",\"110\",\"95\",\"105\",\"1\",0,\"1\"]]", unreadable},
      {"[[-1,\"100\",\"110\",\"95\",\"105\",\"1\",0,\"1\"]]", unreadable},
      {"[[253402300800000,\"100\",\"110\",\"95\",\"105\",\"1\",253402300800001,\"1\"]]", unreadable},
      {"[[253402300740000,\"100\",\"110\",\"95\",\"105\",\"1\",253402300800000,\"1\"]]", unreadable},
      {"[" + good + "," + good + "]", impossible},  // the same open time twice
      {"[" + row(kT0 + kHour, "100", "110", "95", "105") + "," + good + "]", impossible},
      {"[" + row(kT0, "100", "90", "95", "95") + "]", impossible},   // low above high
      {"[" + row(kT0, "100", "110", "101", "105") + "]", impossible},  // low above the open
      {"[" + row(kT0, "100", "104", "95", "105") + "]", impossible},   // high below the close
      {"[" + row(kT0, "100", "110", "0", "105") + "]", impossible},    // a low of 0
      {"[" + row(kT0, "-1", "110", "-2", "105") + "]", impossible},
  };
  for (const Case& c : cases) EXPECT_EQ(display(fetch_body(c.body)), c.error) << c.body;

  struct Status {
    GetResult got;
    std::string error;
  };
  // HTTP 400 and an empty optional both report an unknown pair, while another status such as 429
  // stays a network error that quotes it.
  const Status statuses[] = {
      {std::unexpected<std::string>("HTTP 400"), "unknown_symbol: Binance has no BTCUSDT spot pair."},
      {std::optional<std::string>(), "unknown_symbol: Binance has no BTCUSDT spot pair."},
      {std::unexpected<std::string>("HTTP 429"),
       "network: Could not reach Binance market data: HTTP 429. Check the internet connection."},
  };
  for (const Status& s : statuses) {
    const ScriptedGet get(s.got);
    EXPECT_EQ(display(fetch_klines(get, "https://api.binance.com/api/v3/klines?x", "BTCUSDT")), s.error);
    // The single entry proves two things: one GET was made, and it carried a limit of 2 MiB, 2 *
    // 1024 * 1024 bytes.
    EXPECT_EQ(get.limits(), std::vector<std::uint64_t>{2'097'152});
  }
}

TEST(LiveChart, SummaryLastOpenSourceAndTheEmptyAnswer) {
  const std::string body = "[" + row(kT0, "100", "110", "95", "105", "1", "10.5") + "," +
                           row(kT0 + kHour, "105", "120", "90", "99", "2", "0.25") + "]";
  // The close time of the second row, used below as the current time to hit the boundary of
  // last_open exactly.
  const std::int64_t last_close = kT0 + 2 * kHour - 1;
  const ScriptedGet get = ScriptedGet::body(body);
  auto chart = live_chart(get, " btcusdt ", "1h", last_close);
  ASSERT_TRUE(chart) << chart.error();
  EXPECT_EQ(get.urls(), std::vector<std::string>{
                            "https://api.binance.com/api/v3/klines?symbol=BTCUSDT&interval=1h&limit=168"});
  EXPECT_EQ(chart->symbol, "BTCUSDT");
  EXPECT_EQ(chart->interval, "1h");
  EXPECT_EQ(chart->interval_seconds, 3600u);
  EXPECT_EQ(chart->base_currency, "BTC");
  EXPECT_EQ(chart->quote_currency, "USDT");
  EXPECT_TRUE(chart->last_open);  // fetched at the close time itself
  // The high of 120 and the low of 90 come from the second candle. The change is -1%, from the
  // first open of 100 to the last close of 99, and the quote volumes add up to 10.5 + 0.25 =
  // 10.75, exact in binary.
  EXPECT_EQ(chart->summary, (ChartSummary{99, (99.0 - 100.0) / 100.0 * 100, 120, 90, 10.75}));
  // The second candle still counts as open, so the statistics see one closed candle; a millisecond
  // later, below, they see both.
  EXPECT_EQ(chart->stats.closed_candles, 1u);
  EXPECT_EQ(chart->source, "Binance spot market data (api.binance.com), for display only");
  EXPECT_EQ(chart->fetched_at, last_close);

  auto later = live_chart(get, "BTCUSDT", "1h", last_close + 1);
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->last_open);
  EXPECT_EQ(later->stats.closed_candles, 2u);

  const ScriptedGet empty = ScriptedGet::body("[]");
  EXPECT_EQ(display(live_chart(empty, "btcusdt", "1h", 0)), "no_candles: Binance has no recent BTCUSDT candles at 1h.");
  // The interval error wins over "no_candles" because the request is checked before anything is
  // fetched.
  EXPECT_EQ(display(live_chart(empty, "btcusdt", "1x", 0)), "invalid_interval: Choose 1h, 4h, 1d or 1w.");
}

TEST(OlderCandles, APageEndsAtBeforeAndIsCompleteWhenShort) {
  const std::string two = "[" + row(kT0, "100", "110", "95", "105") + "," + row(kT0 + kHour, "105", "110", "95", "105") + "]";
  const ScriptedGet get = ScriptedGet::body(two);
  EXPECT_EQ(display(older_candles(get, "BTCUSDT", "1h", 0)),
            "invalid_time: Older candles need the open time of the chart's first candle.");
  // The refused time of 0 must not have caused a request.
  EXPECT_TRUE(get.urls().empty());
  // One millisecond before the second candle opens, that candle lies after the requested end and
  // the whole page is refused.
  EXPECT_EQ(display(older_candles(get, "BTCUSDT", "1h", kT0 + kHour - 1)),
            "bad_response: Binance answered with candles after the ones asked for.");
  // At exactly the second candle's open time the page is accepted with that candle in it, and two
  // candles are far fewer than 1000, so it is complete.
  auto at_before = older_candles(get, "BTCUSDT", "1h", kT0 + kHour);
  ASSERT_TRUE(at_before) << at_before.error();
  EXPECT_EQ(at_before->candles.size(), 2u);
  EXPECT_TRUE(at_before->complete);
  EXPECT_EQ(get.urls().back(),
            "https://api.binance.com/api/v3/klines?symbol=BTCUSDT&interval=1h&endTime=1704070800000&limit=1000");

  // Scrolling back past the first candle is no error: an empty page is complete, whereas
  // live_chart refuses an empty answer.
  const ScriptedGet empty = ScriptedGet::body("[]");
  auto none = older_candles(empty, "BTCUSDT", "1h", kT0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->candles.empty());
  EXPECT_TRUE(none->complete);
}

// The fake exchange behind a real agent.
class FakeKlines : public ::testing::Test {
 protected:
  FakeKlines() : endpoints_(Endpoints::at(exchange_.base_url(), "")), agent_(exchange_agent(endpoints_)),
                 get_(*agent_, endpoints_) {}
  // Members are built in the order declared here, whatever the initializer list says. The
  // endpoints need the exchange's URL, the agent needs the endpoints, and get_ is built from both,
  // so these four lines must keep their order.
  fakes::FakeExchange exchange_;
  Endpoints endpoints_;
  std::unique_ptr<http::Agent> agent_;
  AgentGet get_;
};

TEST_F(FakeKlines, OlderPagesOf1000And999Candles) {
  const std::int64_t before = kT0 + 5000 * kHour;
  struct Case {
    std::int64_t listed;
    std::size_t candles;
    bool complete;
  };
  // Both ends count, so a pair listed 998 hours before `before` has 999 candles and the page is
  // complete. Listed 999 hours before, it has exactly 1000 and the page is not called complete,
  // although nothing older exists. Listed at kT0 it has 5001, cut to 1000.
  const Case cases[] = {{kT0, 1000, false}, {before - 998 * kHour, 999, true}, {before - 999 * kHour, 1000, false}};
  for (const Case& c : cases) {
    exchange_.change_api([&](fakes::ApiSwitches& s) { s.listings["NEWUSDT"] = c.listed; });
    auto page = older_candles(get_, "newusdt", "1h", before);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->candles.size(), c.candles);
    EXPECT_EQ(page->complete, c.complete);
    EXPECT_EQ(page->candles.back().open_time, before);
    // The expected close takes the same path as the served one, from hundredths to decimal text to
    // double, so the two can be compared exactly.
    const auto made_up = fakes::fake_candle("NEWUSDT", before);
    EXPECT_EQ(page->candles.back().close, std::stod(fakes::hundredths_text(made_up.close)));
  }
  // The fake records the parameters in alphabetical order, whereas older_candles_url writes the
  // symbol first.
  EXPECT_EQ(exchange_.requests().back(), "/api/v3/klines?endTime=" + std::to_string(before) +
                                             "&interval=1h&limit=1000&symbol=NEWUSDT");
}

TEST_F(FakeKlines, AChartOfEachIntervalAndTheFakesRefusals) {
  // A little over a second into an hour, which also falls inside a 4h, a daily and a weekly
  // candle, so the newest candle of each interval is still open. The fake's clock and the time
  // given to live_chart must agree for that.
  const std::int64_t now = kT0 + 100 * kHour + 1234;
  exchange_.change_api([&](fakes::ApiSwitches& s) { s.now = now; });
  for (const ChartInterval& interval : kChartIntervals) {
    auto chart = live_chart(get_, "BTCUSDT", interval.name, now);
    ASSERT_TRUE(chart) << interval.name << ' ' << chart.error();
    EXPECT_EQ(chart->candles.size(), interval.recent_candles) << interval.name;
    EXPECT_TRUE(chart->last_open) << interval.name;
    // One fewer than asked for, because the open candle is left out.
    EXPECT_EQ(chart->stats.closed_candles, interval.recent_candles - 1) << interval.name;
    EXPECT_EQ(chart->candles.back().open_time + std::int64_t{interval.seconds} * 1000 > now, true) << interval.name;
  }
  auto hourly = live_chart(get_, "BTCUSDT", "1h", now);
  ASSERT_TRUE(hourly);
  EXPECT_EQ(hourly->stats.returns.back().label, "3d");
  EXPECT_TRUE(hourly->stats.returns.back().pct);
  EXPECT_EQ(hourly->source, "Binance spot market data (127.0.0.1), for display only");

  // XYZUSDT passes the local checks, as it ends in a known quote currency; the refusal comes from
  // the exchange.
  EXPECT_EQ(display(live_chart(get_, "XYZUSDT", "1h", now)), "unknown_symbol: Binance has no XYZUSDT spot pair.");
  // This switch makes further BTCUSDT requests fail, so it has to follow the successful charts
  // above.
  exchange_.change_api([](fakes::ApiSwitches& s) { s.klines["BTCUSDT"].status = 429; });
  EXPECT_EQ(display(live_chart(get_, "BTCUSDT", "1h", now)),
            "network: Could not reach Binance market data: HTTP 429. Check the internet connection.");
}

}  // namespace
}  // namespace velmar::binance
