/*
 * Drives fetch_tickers from symbol list to parsed batch, first against scripted HTTP answers and
 * in the last test against a local fake exchange. Most tests patch one complete ticker through
 * entry, put the result in a JSON body, and check either the batch or the error that comes back.
 * fetch_one and fetch_two fix the pairs asked for, so a body given to them must hold exactly those
 * pairs to succeed. The fake exchange test changes one exchange step by step, so its later
 * expectations depend on the order of the earlier steps.
 */
#include "binance/tickers.hpp"

#include <gtest/gtest.h>

#include "binance/testing/scripted_get.hpp"
#include "fake_exchange.hpp"

namespace velmar::binance {
namespace {

using nlohmann::json;
using support::Result;
using testing::ScriptedGet;

// Lies 124 ms after the closeTime in entry, so a batch stamped with the ticker's time instead of
// the caller's would not match.
constexpr std::int64_t kNow = 1'710'460'800'123;

// One entry as the exchange writes it, with `patch` merged over it (null removes a key).
json entry(const json& patch = json::object()) {
  // The prices agree with one another: the bid and ask lie 1 either side of the last price, and
  // the last price lies 10 above the low in a range of 30. A patch therefore disturbs only what it
  // names.
  json e = {{"symbol", "BTCUSDT"},        {"priceChange", "-10.00000000"}, {"priceChangePercent", "-0.500"},
            {"weightedAvgPrice", "1995.5"}, {"lastPrice", "1990.00000000"}, {"bidPrice", "1989.00000000"},
            {"askPrice", "1991.00000000"}, {"openPrice", "2000.00000000"},  {"highPrice", "2010.00000000"},
            {"lowPrice", "1980.00000000"}, {"volume", "12.50000000"},       {"quoteVolume", "24943.75000000"},
            {"openTime", 1'710'374'400'000}, {"closeTime", 1'710'460'799'999}, {"count", 321}};
  // A merge patch overwrites the named keys and leaves the rest, and an array in it replaces the
  // old value whole.
  e.merge_patch(patch);
  return e;
}

// Asks for BTCUSDT alone, so a body with another pair, no pair or the pair twice is refused.
Result<TickerBatch> fetch_one(const json& body) {
  const ScriptedGet get = ScriptedGet::body(body.dump());
  return fetch_tickers(get, std::vector<std::string>{"BTCUSDT"}, kNow);
}

// Asks for BTCUSDT and ETHUSDT, while the bodies given to it put ETHUSDT first.
Result<TickerBatch> fetch_two(const json& body) {
  const ScriptedGet get = ScriptedGet::body(body.dump());
  return fetch_tickers(get, std::vector<std::string>{"BTCUSDT", "ETHUSDT"}, kNow);
}

// A patch for entry, not an entry itself: the ETHUSDT ticker keeps the BTCUSDT figures and differs
// only in its symbol.
const json kEth = {{"symbol", "ETHUSDT"}};

// Reads the error only when there is one, so an unexpected success shows up as "ok" in the failed
// comparison.
std::string code_of(const Result<TickerBatch>& r) { return r ? "ok" : r.error().code; }

TEST(Tickers, SymbolsAreTrimmedUpperCasedAndRepeatsDroppedIntoOneRequest) {
  // ETHUSDT comes first here but second in the request, which lets the check on tickers[0] tell
  // the two orders apart.
  const ScriptedGet get = ScriptedGet::body(json::array({entry(kEth), entry()}).dump());
  // The first two names become the same pair once trimmed and upper-cased. The third ends in an
  // ideographic space, so trimming has to reach beyond ASCII blanks.
  auto batch = fetch_tickers(get, std::vector<std::string>{" btcusdt", "BTCUSDT", "ethusdt\u3000"}, kNow);
  ASSERT_TRUE(batch) << batch.error();
  ASSERT_EQ(batch->tickers.size(), 2u);
  EXPECT_EQ(batch->tickers[0].symbol, "ETHUSDT") << "in the exchange's order";
  EXPECT_EQ(batch->source, "Binance spot market data (api.binance.com), for display only");
  EXPECT_EQ(batch->fetched_at, kNow);
  // Comparing the whole list also proves that a single request was made. Brackets and quotes are
  // percent-encoded, while the comma stays as it is.
  EXPECT_EQ(get.urls(), std::vector<std::string>{
                            "https://api.binance.com/api/v3/ticker/24hr?symbols=%5B%22BTCUSDT%22,%22ETHUSDT%22%5D"});
  // 512 * 1024 bytes, the limit on the response body passed along with the request.
  EXPECT_EQ(get.limits(), std::vector<std::uint64_t>{524'288});
}

TEST(Tickers, BadSymbolListsAreRefusedBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> symbols;
    std::string message;
  };
  // Taking i % 20 gives PAIR100 to PAIR119 and then the first five again, so 25 names hold 20
  // different pairs. The 21 names of the other list all differ, one more than allowed.
  std::vector<std::string> twenty_five, twenty_one;
  for (int i = 0; i < 25; ++i) twenty_five.push_back("PAIR" + std::to_string(100 + i % 20) + "USDT");
  for (int i = 0; i < 21; ++i) twenty_one.push_back("PAIR" + std::to_string(100 + i) + "USDT");
  // A lone blank is a bad symbol, not an empty list. Names of 4 and of 21 letters fall outside the
  // accepted length, and the last two rows hold a non-ASCII letter and a byte that is not valid
  // UTF-8.
  const Case cases[] = {
      {{}, "invalid_symbols: Ask for between 1 and 20 pairs."},
      {twenty_one, "invalid_symbols: Ask for between 1 and 20 pairs."},
      {{" "}, "invalid_symbol: Write a spot pair such as BTCUSDT."},
      {{"BTCUSDT", "BTC-USDT"}, "invalid_symbol: Write a spot pair such as BTCUSDT."},
      {{"BTCU"}, "invalid_symbol: Write a spot pair such as BTCUSDT."},
      {{std::string(21, 'A')}, "invalid_symbol: Write a spot pair such as BTCUSDT."},
      {{"BTCÜSDT"}, "invalid_symbol: Write a spot pair such as BTCUSDT."},
      {{"BTC\xffUSDT"}, "invalid_symbol: Write a spot pair such as BTCUSDT."},
  };
  for (const Case& c : cases) {
    const ScriptedGet get = ScriptedGet::body("[]");
    auto batch = fetch_tickers(get, c.symbols, kNow);
    ASSERT_FALSE(batch) << c.message;
    EXPECT_EQ(batch.error().display(), c.message);
    // The script would have answered, so an empty list of URLs shows the refusal came before the
    // request.
    EXPECT_TRUE(get.urls().empty());
  }
  json twenty = json::array();
  for (int i = 0; i < 20; ++i) twenty.push_back(entry({{"symbol", "PAIR" + std::to_string(100 + i) + "USDT"}}));
  const ScriptedGet get = ScriptedGet::body(twenty.dump());
  // Succeeds only if repeats are dropped before the limit is applied: 25 names, 20 pairs.
  EXPECT_TRUE(fetch_tickers(get, twenty_five, kNow));
  // PAIR119 closes the list, so the five repeated names were not appended after it.
  EXPECT_TRUE(get.urls().front().ends_with("%22PAIR119USDT%22%5D")) << get.urls().front();
}

TEST(Tickers, TheAnswersOfTheRequestMapToCodes) {
  struct Case {
    GetResult got;
    std::string error;
  };
  // An answer is a text, an empty optional or an error text. HTTP 400 and the empty optional both
  // mean an unlisted pair, while other errors are quoted inside the network message. "[] []" has
  // text after a complete list and "[1" breaks off, so neither is a list; "[1]" is one, but its
  // element cannot be read, hence the other message.
  const Case cases[] = {
      {std::unexpected<std::string>("HTTP 400"), "unknown_symbol: Binance does not list one of these spot pairs."},
      {std::optional<std::string>(), "unknown_symbol: Binance does not list one of these spot pairs."},
      {std::unexpected<std::string>("HTTP 429"),
       "network: Could not reach Binance market data: HTTP 429. Check the internet connection."},
      {std::unexpected<std::string>("the response body is larger than request limit: 524288"),
       "network: Could not reach Binance market data: the response body is larger than request limit: 524288. Check "
       "the internet connection."},
      {std::optional<std::string>("{}"),
       "bad_response: Binance answered with something that is not a list of 24 hour figures."},
      {std::optional<std::string>("[] []"),
       "bad_response: Binance answered with something that is not a list of 24 hour figures."},
      {std::optional<std::string>("[1"),
       "bad_response: Binance answered with something that is not a list of 24 hour figures."},
      {std::optional<std::string>("[1]"), "bad_response: Binance answered with 24 hour figures VELMAR cannot read."},
  };
  for (const Case& c : cases) {
    const ScriptedGet get(c.got);
    auto batch = fetch_tickers(get, std::vector<std::string>{"BTCUSDT"}, kNow);
    ASSERT_FALSE(batch) << c.error;
    EXPECT_EQ(batch.error().display(), c.error);
  }
  // The same request succeeds with a good entry, so the failures above come from the answers
  // alone.
  EXPECT_TRUE(fetch_one(json::array({entry()})));
  // White space around the list is allowed, unlike the second list in "[] []".
  const ScriptedGet spaced = ScriptedGet::body(" " + json::array({entry()}).dump() + " \n");
  EXPECT_TRUE(fetch_tickers(spaced, std::vector<std::string>{"BTCUSDT"}, kNow));
}

TEST(Tickers, AnEntryThatCannotBeReadRefusesTheWholeAnswer) {
  // A null here removes the key, so those rows test a missing field. "1e999" is beyond the range
  // of a double, and 9'223'372'036'854'775'808 is 2^63, one more than a signed 64-bit time can
  // hold.
  const json unreadable[] = {
      {{"count", "321"}},
      {{"count", -1}},
      {{"count", 3.0}},
      {{"count", nullptr}},
      {{"lastPrice", " 1990"}},
      {{"lastPrice", ""}},
      {{"lastPrice", "NaN"}},
      {{"highPrice", "infinity"}},
      {{"lowPrice", "1e999"}},
      {{"volume", nullptr}},
      {{"quoteVolume", true}},
      {{"openPrice", json::array()}},
      {{"openTime", 1.7e12}},
      {{"closeTime", "1710460799999"}},
      {{"closeTime", 9'223'372'036'854'775'808u}},
      {{"symbol", "ETHUSDT"}},  // the same pair twice
      {{"symbol", "btcusdt"}},
      {{"symbol", "SOLUSDT"}},  // a pair not asked for
      // Figures no market has: prices or volumes below 0, a high below the low.
      {{"lastPrice", "-1990"}},
      {{"openPrice", -2000}},
      {{"highPrice", "-0.5"}},
      {{"lowPrice", "-1980"}},
      {{"weightedAvgPrice", "-1"}},
      {{"volume", "-12.5"}},
      {{"quoteVolume", -1}},
      {{"highPrice", "1979.99"}},
      {{"lastPrice", "1e308"}, {"highPrice", "1e308"}, {"lowPrice", "-1e308"}},
  };
  for (const json& patch : unreadable) {
    // The ETHUSDT entry is good and comes first, so reading it must not save a batch whose second
    // entry is bad.
    const json body = json::array({entry(kEth), entry(patch)});
    EXPECT_EQ(code_of(fetch_two(body)), "bad_response") << patch.dump();
  }
  EXPECT_TRUE(fetch_two(json::array({entry(kEth), entry()})));
  EXPECT_EQ(fetch_one(json::array({5})).error().message, "Binance answered with 24 hour figures VELMAR cannot read.");
  // Every asked pair once: none left out, none twice.
  EXPECT_EQ(fetch_two(json::array({entry(kEth)})).error().message, "Binance answered with 24 hour figures VELMAR cannot read.");
  // An empty list is valid JSON but leaves out the pair asked for.
  EXPECT_EQ(code_of(fetch_one(json::array())), "bad_response");
  EXPECT_EQ(code_of(fetch_one(json::array({entry(), entry()}))), "bad_response");
}

TEST(Tickers, FiguresBestPricesAndDerivedFigures) {
  struct Case {
    json patch;
    std::optional<double> bid, ask, spread, range;
  };
  // EXPECT_EQ compares these doubles without tolerance, so the formulas must round as the tested
  // code does; reordering the operations could change the last bit. The spread is 2 / 1990 *
  // 10'000, about 10.05, and the place in the range is 10 / 30 * 100, about 33.3.
  const double spread = (1991.0 - 1989.0) / ((1989.0 + 1991.0) * 0.5) * 10'000;
  const double range = (1990.0 - 1980.0) / (2010.0 - 1980.0) * 100;
  // A bad bid or ask only empties that side and the spread, where other bad figures refuse the
  // answer. A last price of 2020 would give 40 / 30, about 133 percent, and is held at 100; 1970
  // would give about -33 and is held at 0. With 1e308 the division must come before the factor
  // 100, or the product would overflow.
  const Case cases[] = {
      {json::object(), 1989.0, 1991.0, spread, range},
      {{{"bidPrice", "0.00000000"}}, std::nullopt, 1991.0, std::nullopt, range},
      {{{"bidPrice", nullptr}, {"askPrice", "abc"}}, std::nullopt, std::nullopt, std::nullopt, range},
      {{{"askPrice", "-1"}}, 1989.0, std::nullopt, std::nullopt, range},
      {{{"askPrice", "1988.5"}}, 1989.0, 1988.5, std::nullopt, range},   // an ask below the bid
      {{{"askPrice", 1989}}, 1989.0, 1989.0, 0.0, range},                // equal prices: no spread
      {{{"highPrice", "1980"}}, 1989.0, 1991.0, spread, std::nullopt},    // high equal to low
      {{{"lastPrice", "2020"}}, 1989.0, 1991.0, spread, 100.0},           // above the high
      {{{"lastPrice", "1970"}}, 1989.0, 1991.0, spread, 0.0},             // below the low
      // Near the float range the place stays finite; zero prices and volumes pass.
      {{{"lastPrice", "1e308"}, {"highPrice", "1.5e308"}, {"lowPrice", "0"}, {"volume", "0"}}, 1989.0, 1991.0, spread,
       1e308 / 1.5e308 * 100},
  };
  for (const Case& c : cases) {
    auto batch = fetch_one(json::array({entry(c.patch)}));
    ASSERT_TRUE(batch) << c.patch.dump() << ' ' << batch.error();
    const Ticker& t = batch->tickers.at(0);
    EXPECT_EQ(t.bid, c.bid) << c.patch.dump();
    EXPECT_EQ(t.ask, c.ask) << c.patch.dump();
    EXPECT_EQ(t.spread_bps, c.spread) << c.patch.dump();
    EXPECT_EQ(t.range_position_pct, c.range) << c.patch.dump();
  }

  // Mixes figures written as text and as plain numbers. The count is 2^64 - 1, the largest the
  // field holds, and a last price of 1500 lies below the low of 1980, hence the 0.0 expected for
  // the range.
  auto batch = fetch_one(json::array({entry({{"lastPrice", "1.5E3"}, {"priceChangePercent", -0.5},
                                             {"volume", 12}, {"count", 18'446'744'073'709'551'615u}})}));
  ASSERT_TRUE(batch) << batch.error();
  const Ticker& t = batch->tickers.at(0);
  // The values are matched by position to the fields of Ticker, so moving or inserting a field
  // there means changing this list too.
  EXPECT_EQ(t, (Ticker{"BTCUSDT", 1500.0, -0.5, 2000.0, 2010.0, 1980.0, 1995.5, 12.0, 24943.75,
                       18'446'744'073'709'551'615u, 1989.0, 1991.0, spread, 0.0, 1'710'374'400'000,
                       1'710'460'799'999}));
}

TEST(Tickers, TheFakeExchangeAnswersInTheExchangesFormat) {
  fakes::FakeExchange exchange;
  // Fixes the exchange's clock, which the ticker times are counted from, and gives ETHUSDT a bid
  // of 0 that must read as absent.
  exchange.change_api([](fakes::ApiSwitches& s) {
    s.now = kNow;
    s.ticker_fields["ETHUSDT"] = {{"bidPrice", "0.00000000"}};
  });
  const auto endpoints = Endpoints::at(exchange.base_url(), exchange.base_url());
  const auto agent = exchange_agent(endpoints);
  const AgentGet get(*agent, endpoints);

  // The 42 is far from the exchange's own clock, so fetched_at can only match if it comes from the
  // argument.
  auto batch = fetch_tickers(get, std::vector<std::string>{"ethusdt", "BTCUSDT"}, 42);
  ASSERT_TRUE(batch) << batch.error();
  EXPECT_EQ(exchange.requests(), std::vector<std::string>{R"(/api/v3/ticker/24hr?symbols=["ETHUSDT","BTCUSDT"])"});
  EXPECT_EQ(batch->source, "Binance spot market data (127.0.0.1), for display only");
  EXPECT_EQ(batch->fetched_at, 42);
  ASSERT_EQ(batch->tickers.size(), 2u);
  for (const Ticker& t : batch->tickers) {
    // Made without the ETHUSDT bid override above, so only fields which that override leaves alone
    // are compared.
    const auto made_up = fakes::FakeMarketApi::ticker(t.symbol, kNow);
    EXPECT_EQ(t.last, std::stod(made_up["lastPrice"].get<std::string>())) << t.symbol;
    EXPECT_EQ(t.high, std::stod(made_up["highPrice"].get<std::string>())) << t.symbol;
    EXPECT_EQ(t.trades, made_up["count"].get<std::uint64_t>()) << t.symbol;
    EXPECT_EQ(t.open_time, kNow - 86'400'000);
    EXPECT_TRUE(t.range_position_pct) << t.symbol;
  }
  EXPECT_EQ(batch->tickers[0].symbol, "ETHUSDT");
  EXPECT_FALSE(batch->tickers[0].bid);
  EXPECT_TRUE(batch->tickers[1].spread_bps);

  // One unlisted pair fails the whole request, although BTCUSDT is known.
  auto unknown = fetch_tickers(get, std::vector<std::string>{"BTCUSDT", "XYZUSDT"}, 42);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(), "unknown_symbol: Binance does not list one of these spot pairs.");
  exchange.change_api([](fakes::ApiSwitches& s) { s.tickers.status = 503; });
  EXPECT_EQ(fetch_tickers(get, std::vector<std::string>{"BTCUSDT"}, 42).error().message,
            "Could not reach Binance market data: HTTP 503. Check the internet connection.");

  // The switches as the fake's process takes them; a config it cannot read changes nothing.
  exchange.configure(json{{"every", {{"delayMs", 0}}}, {"api", {{"now", kNow}, {"unlisted", {"BTCUSDT"}}}}});
  EXPECT_EQ(fetch_tickers(get, std::vector<std::string>{"BTCUSDT"}, 42).error().code, "unknown_symbol");
  EXPECT_THROW(exchange.configure(json{{"api", {{"unlisted", json::array()}}}, {"nonsense", 1}}), std::invalid_argument);
  // The refused config also held an empty unlisted list. BTCUSDT is still unknown, so no part of
  // that config was applied.
  EXPECT_EQ(fetch_tickers(get, std::vector<std::string>{"BTCUSDT"}, 42).error().code, "unknown_symbol");
  // Shows that the refusal concerns BTCUSDT alone and that the 503 set earlier no longer applies.
  EXPECT_TRUE(fetch_tickers(get, std::vector<std::string>{"ETHUSDT"}, 42));
}

}  // namespace
}  // namespace velmar::binance
