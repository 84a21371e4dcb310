// The market commands against the loopback fake of the exchange: every answer byte for byte,
// every refusal as the client's message alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/testing/running_app.hpp"
#include "fake_exchange.hpp"
#include "support/clock.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::answered;
using testing::rejected;
using testing::RunningApp;

constexpr std::int64_t kT0 = 1'704'067'200'000;  // 2024-01-01 00:00 UTC
constexpr std::int64_t kHour = 3'600'000;
// The source names the host that was called, so the loopback address stands where the exchange's
// host would.
const std::string kSource = "Binance spot market data (127.0.0.1), for display only";

// Runs on a plain app without the fake exchange, because the list is built in and needs no
// network.
TEST(MarketPairs, TheSameFifteenPairsOnEveryCallInCatalogOrder) {
  RunningApp app;
  const Settlement first = app.call_page("market_pairs", "{}");
  ASSERT_TRUE(first.ok) << first.json;
  // The order is checked through the two ends of the text. It is not alphabetical: USDTTRY closes
  // the list, although XRPUSDT would sort after it.
  EXPECT_TRUE(first.json.starts_with(
      R"([{"symbol":"BTCUSDT","name":"Bitcoin","group":"Crypto","words":"btc bitcoin","quoteCurrency":"USDT"},)"))
      << first.json.substr(0, 120);
  const auto pairs = nlohmann::json::parse(first.json);
  ASSERT_EQ(pairs.size(), 15u);
  // The map drops repeated symbols, so together with the count of 15 the comparison also proves
  // that no pair appears twice.
  std::map<std::string, std::string> quotes;
  for (const auto& p : pairs) quotes[p["symbol"]] = p["quoteCurrency"];
  // The quote currency cannot be cut from a fixed number of letters: ETHBTC ends in three, BTCUSDT
  // in four, and USDTARS begins with USDT but is quoted in ARS.
  EXPECT_EQ(quotes, (std::map<std::string, std::string>{
                        {"ADAUSDT", "USDT"}, {"BNBUSDT", "USDT"}, {"BTCUSDT", "USDT"}, {"DOGEUSDT", "USDT"},
                        {"ETHBTC", "BTC"},   {"ETHUSDT", "USDT"}, {"EURUSDT", "USDT"}, {"LINKUSDT", "USDT"},
                        {"PAXGUSDT", "USDT"}, {"SOLUSDT", "USDT"}, {"USDTARS", "ARS"}, {"USDTBRL", "BRL"},
                        {"USDTMXN", "MXN"},  {"USDTTRY", "TRY"},  {"XRPUSDT", "USDT"}}));
  EXPECT_TRUE(first.json.ends_with(
      R"({"symbol":"USDTTRY","name":"Turkish lira","group":"Gold and currencies","words":"try lira turkey turquia",)"
      R"("quoteCurrency":"TRY"}])"));
  // An argument the command does not know is ignored, and the whole answer must equal the first
  // one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app.call_page("market_pairs", R"({"ignored":1})"), first);
}

// An application whose exchange services are the loopback fake, its Downloads in a temporary folder.
class MarketCommands : public ::testing::Test {
 protected:
  // The process id separates test processes and the counter separates fixtures within one, so no
  // two share a folder. `exchange_` is not listed but is built between `dir_` and `app_`, in
  // declaration order, so its base URL is ready when the app's endpoints are filled in. A given
  // error text takes the place of the Downloads folder.
  explicit MarketCommands(std::optional<std::string> downloads_error = std::nullopt)
      : dir_(fs::temp_directory_path() / ("velmar-market-commands-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter()++))),
        app_(AppHandle{AppPaths{dir_ / "data", downloads_error ? FolderOrError(std::unexpected(*downloads_error))
                                                               : FolderOrError(dir_ / "downloads")},
                       ServiceEndpoints{exchange_.base_url(), exchange_.base_url(), "", ""}},
             2) {
    // Setup finishes on this thread before the main loop starts on its own.
    app_.setup();
    // The loop needs a thread of its own because `call` blocks the test's thread while it waits
    // for the answer.
    main_ = std::thread([this] { app_.runtime().run_main(); });
  }
  ~MarketCommands() override {
    // The loop must be told to stop before the join, which would otherwise wait forever. The
    // folder goes last, when the main loop has ended.
    app_.runtime().stop_main();
    main_.join();
    fs::remove_all(dir_);
  }

  Settlement call(std::string_view name, std::string args) {
    // The posted work and the answer's callback borrow this promise, the name and the arguments by
    // reference, so this function must not return before the answer has settled.
    std::promise<Settlement> settled;
    auto answer = settled.get_future();
    app_.runtime().post_main([&] {
      // Starts the call on the main loop, as the page's calls do not block it either. The callback
      // may run once only: a second set_value on the same promise would throw.
      app_.calls().call(name, std::move(args), Origin::local, [&](Settlement s) { settled.set_value(std::move(s)); });
    });
    return RunningApp::await(answer);
  }
  // The answer with its fetchedAt, which must lie within the call, replaced by 0.
  std::string fetched_now(std::string_view name, std::string args) {
    // The clock is read on both sides of the call, and both bounds are inclusive because a fast
    // call can begin and end in the same millisecond.
    const std::int64_t before = support::SystemClock().now_millis();
    const Settlement s = call(name, std::move(args));
    const std::int64_t after = support::SystemClock().now_millis();
    EXPECT_TRUE(s.ok) << s.json;
    const std::string key = R"("fetchedAt":)";
    // Searches from the end, since fetchedAt is the last key of these answers.
    const std::size_t at = s.json.rfind(key);
    // A refusal or an answer without the key goes back unchanged, so the caller's comparison shows
    // the real text.
    if (!s.ok || at == std::string::npos) return s.json;
    // stoll stops at the first character that is not a digit, here the closing brace.
    const std::int64_t fetched = std::stoll(s.json.substr(at + key.size()));
    EXPECT_GE(fetched, before);
    EXPECT_LE(fetched, after);
    // Drops everything after the key and closes the object again. A key added after fetchedAt
    // would be lost here and go unnoticed by the comparison.
    return s.json.substr(0, at + key.size()) + "0}";
  }

  // Kept in a function so that all fixtures of the process share one count without a separate
  // definition.
  static int& counter() {
    static int n = 0;
    return n;
  }

  // The order of these members matters. They are built from top to bottom and destroyed in
  // reverse, so the app can read the folder and the fake's URL while it is built, and the fake
  // outlives the app that calls it.
  fs::path dir_;
  fakes::FakeExchange exchange_;
  Application app_;
  // Starts empty and is assigned at the end of the constructor, once the app it runs is complete.
  std::thread main_;
};

TEST_F(MarketCommands, TickersAnswerTheBatchWithNullsForUnusableFigures) {
  // The first pair has usable figures: a spread of 1 around the middle price 102 gives 98.04 basis
  // points, and 102 lies at (102 - 99) / (104 - 99) = 60% of the range. The second mixes numbers
  // and strings, with one exponent. Its bid of zero becomes null and takes the spread with it, and
  // its equal high and low leave no range to place the price in.
  exchange_.change_api([](fakes::ApiSwitches& s) {
    s.tickers.body = json::array({
        {{"symbol", "BTCUSDT"}, {"priceChange", "2.00000000"}, {"priceChangePercent", "2.000"},
         {"weightedAvgPrice", "101.25000000"}, {"lastPrice", "102.00000000"}, {"bidPrice", "101.50000000"},
         {"askPrice", "102.50000000"}, {"openPrice", "100.00000000"}, {"highPrice", "104.00000000"},
         {"lowPrice", "99.00000000"}, {"volume", "10.00000000"}, {"quoteVolume", "1012.50000000"},
         {"openTime", kT0}, {"closeTime", kT0 + 86'399'999}, {"count", 42}},
        {{"symbol", "ETHUSDT"}, {"lastPrice", "1.5E3"}, {"priceChangePercent", -1}, {"openPrice", 1515},
         {"highPrice", "1500"}, {"lowPrice", "1500"}, {"weightedAvgPrice", "1500"}, {"volume", "0"},
         {"quoteVolume", "0"}, {"bidPrice", "0.00000000"}, {"askPrice", "1500.5"}, {"openTime", kT0},
         {"closeTime", kT0 + 86'399'999}, {"count", 0}},
    }).dump();
  });
  // The symbols are trimmed, put in capitals and stripped of repeats, so three entries become two
  // tickers.
  EXPECT_EQ(fetched_now("market_tickers", R"({"symbols":[" btcusdt","BTCUSDT","ethusdt"]})"),
            R"({"tickers":[{"symbol":"BTCUSDT","last":102.0,"changePct":2.0,"open":100.0,"high":104.0,"low":99.0,)"
            R"("weightedAvg":101.25,"volume":10.0,"quoteVolume":1012.5,"trades":42,"bid":101.5,"ask":102.5,)"
            R"("spreadBps":98.0392156862745,"rangePositionPct":60.0,"openTime":1704067200000,)"
            R"("closeTime":1704153599999},)"
            R"({"symbol":"ETHUSDT","last":1500.0,"changePct":-1.0,"open":1515.0,"high":1500.0,"low":1500.0,)"
            R"("weightedAvg":1500.0,"volume":0.0,"quoteVolume":0.0,"trades":0,"bid":null,"ask":1500.5,)"
            R"("spreadBps":null,"rangePositionPct":null,"openTime":1704067200000,"closeTime":1704153599999}],)"
            R"("source":")" + kSource + R"(","fetchedAt":0})");
  // One request covers the whole batch; its symbols show the clean-up happened before the network
  // call.
  EXPECT_EQ(exchange_.requests(), std::vector<std::string>{R"(/api/v3/ticker/24hr?symbols=["BTCUSDT","ETHUSDT"])"});
}

TEST_F(MarketCommands, TickerRefusalsAreTheMessageAlone) {
  // An empty list and a malformed symbol are refused before any request is made, which the count
  // at the end confirms.
  EXPECT_EQ(call("market_tickers", R"({"symbols":[]})"), rejected("Ask for between 1 and 20 pairs."));
  EXPECT_EQ(call("market_tickers", R"({"symbols":["BTC-USDT"]})"), rejected("Write a spot pair such as BTCUSDT."));
  EXPECT_EQ(call("market_tickers", R"({"symbols":["BTCUSDT","XYZUSDT"]})"),
            rejected("Binance does not list one of these spot pairs."));
  // Breaks only the ticker route, so the next refusal reports the HTTP status rather than an
  // unknown pair.
  exchange_.change_api([](fakes::ApiSwitches& s) { s.tickers.status = 500; });
  EXPECT_EQ(call("market_tickers", R"({"symbols":["BTCUSDT"]})"),
            rejected("Could not reach Binance market data: HTTP 500. Check the internet connection."));
  // Only the unlisted pair and the failed status reached the fake.
  EXPECT_EQ(exchange_.requests().size(), 2u);
}

TEST_F(MarketCommands, AChartOfOneOpenCandleHasEveryKeyWithNullsForClosedFigures) {
  // The candle opened in 2024 but its close time lies at the end of 2099, so it still counts as
  // open. With no closed candle, the averages, best, worst and similar figures have nothing to
  // work on and become null or empty, while its own prices still give a change of (125 - 100) /
  // 100 = 25%.
  exchange_.change_api([](fakes::ApiSwitches& s) {
    s.klines["BTCUSDT"].body = R"([[1704067200000,"100.00000000","125.00000000","100.00000000","125.00000000",)"
                               R"("1.50000000",4102444799999,"150.00000000",12,"0.7","70.0","0"]])";
  });
  EXPECT_EQ(
      fetched_now("market_chart", R"({"symbol":" btcusdt ","interval":"1h"})"),
      R"({"symbol":"BTCUSDT","interval":"1h","intervalSeconds":3600,"baseCurrency":"BTC","quoteCurrency":"USDT",)"
      R"("candles":[{"openTime":1704067200000,"open":100.0,"high":125.0,"low":100.0,"close":125.0,"volume":1.5,)"
      R"("quoteVolume":150.0,"changePct":25.0}],"lastOpen":true,)"
      R"("summary":{"last":125.0,"changePct":25.0,"high":125.0,"low":100.0,"quoteVolume":150.0},)"
      R"("stats":{"returns":[{"label":"1h","candles":1,"pct":null},{"label":"4h","candles":4,"pct":null},)"
      R"({"label":"12h","candles":12,"pct":null},{"label":"24h","candles":24,"pct":null},)"
      R"({"label":"3d","candles":72,"pct":null}],"volatilityPct":null,"maxDrawdownPct":0.0,"fromHighPct":0.0,)"
      R"("fromLowPct":25.0,"rangePositionPct":100.0,"atrPct":null,"meanRangePct":null,"upSharePct":null,)"
      R"("streak":0,"best":null,"worst":null,"meanQuoteVolume":null,"lastVolumeRatio":null,"averages":[],)"
      R"("balance":{"up":0,"down":0,"flat":0,"upVolume":0.0,"downVolume":0.0,"flatVolume":0.0},)"
      R"("distribution":[],"closedCandles":0},"source":")" + kSource + R"(","fetchedAt":0})");
  // The hourly chart asks for 168 candles, which is seven days.
  EXPECT_EQ(exchange_.requests(), std::vector<std::string>{"/api/v3/klines?interval=1h&limit=168&symbol=BTCUSDT"});
}

TEST_F(MarketCommands, AChartOfTheFakesCandlesAndTheChartRefusals) {
  // Uses the candles the fake makes itself. The last of the 365 is still open, so the statistics
  // count 364.
  const Settlement chart = call("market_chart", R"({"symbol":"ETHBTC","interval":"1d"})");
  ASSERT_TRUE(chart.ok) << chart.json;
  const json value = json::parse(chart.json);
  EXPECT_EQ(value["candles"].size(), 365u);
  EXPECT_EQ(value["lastOpen"], true);
  EXPECT_EQ(value["stats"]["closedCandles"], 364);
  EXPECT_EQ(value["baseCurrency"], "ETH");
  EXPECT_EQ(value["quoteCurrency"], "BTC");
  EXPECT_EQ(value["stats"]["averages"].size(), 3u);

  // This symbol is well formed, so the refusal comes from the exchange's answer.
  EXPECT_EQ(call("market_chart", R"({"symbol":"XYZUSDT","interval":"1h"})"), rejected("Binance has no XYZUSDT spot pair."));
  // Intervals are matched by case: `1H` is not `1h`.
  EXPECT_EQ(call("market_chart", R"({"symbol":"BTCUSDT","interval":"1H"})"), rejected("Choose 1h, 4h, 1d or 1w."));
  // Both arguments are wrong here and the symbol's message is answered, so the symbol is checked
  // first.
  EXPECT_EQ(call("market_chart", R"({"symbol":"BTC","interval":"1H"})"), rejected("Write a spot pair such as BTCUSDT."));
  // A successful reply without candles is a refusal of its own, not an empty chart.
  exchange_.change_api([](fakes::ApiSwitches& s) { s.klines["BTCUSDT"].body = "[]"; });
  EXPECT_EQ(call("market_chart", R"({"symbol":"BTCUSDT","interval":"4h"})"),
            rejected("Binance has no recent BTCUSDT candles at 4h."));
  // A missing argument is refused while decoding, so this text carries the command and the key,
  // unlike the client's messages above.
  EXPECT_EQ(call("market_chart", R"({"symbol":"BTCUSDT"})"),
            rejected("invalid args `interval` for command `market_chart`: command market_chart missing required key "
                     "interval"));
}

TEST_F(MarketCommands, OlderCandlesAnswerThePageAndWhetherItIsTheLast) {
  // One row has 8 fields with prices as strings, the other 12 with prices as numbers, and both
  // must be read. Two rows are fewer than the 1000 asked for, so the page is marked complete. The
  // change of the first is 11 / 10 - 1, whose floating-point rounding shows in the answer.
  exchange_.change_api([](fakes::ApiSwitches& s) {
    s.klines["BTCUSDT"].body = R"([[1704067200000,"10","12","9","11","1",1704070799999,"11"],)"
                               R"([1704070800000,11,13,10,12,2,1704074399999,24,0,"0","0","0"]])";
  });
  EXPECT_EQ(call("market_older_candles", R"({"symbol":"BTCUSDT","interval":"1h","before":1704070800000})"),
            answered(R"({"candles":[{"openTime":1704067200000,"open":10.0,"high":12.0,"low":9.0,"close":11.0,)"
                     R"("volume":1.0,"quoteVolume":11.0,"changePct":10.000000000000009},)"
                     R"({"openTime":1704070800000,"open":11.0,"high":13.0,"low":10.0,"close":12.0,"volume":2.0,)"
                     R"("quoteVolume":24.0,"changePct":9.090909090909083}],"complete":true})"));
  // `before` is sent on unchanged as the end time, so a candle that opens exactly then may be part
  // of the page.
  EXPECT_EQ(exchange_.requests().back(), "/api/v3/klines?endTime=1704070800000&interval=1h&limit=1000&symbol=BTCUSDT");
  // One millisecond earlier, the same second row opens after the limit and the whole page is
  // refused rather than trimmed.
  EXPECT_EQ(call("market_older_candles", R"({"symbol":"BTCUSDT","interval":"1h","before":1704070799999})"),
            rejected("Binance answered with candles after the ones asked for."));
  // Zero is not accepted as an open time.
  EXPECT_EQ(call("market_older_candles", R"({"symbol":"BTCUSDT","interval":"1h","before":0})"),
            rejected("Older candles need the open time of the chart's first candle."));

  // The fake fills this page to its limit of 1000, which means that older candles may remain.
  const Settlement full = call("market_older_candles", R"({"symbol":"SOLUSDT","interval":"4h","before":1704067200000})");
  ASSERT_TRUE(full.ok) << full.json;
  EXPECT_EQ(json::parse(full.json)["candles"].size(), 1000u);
  EXPECT_TRUE(full.json.ends_with(R"(,"complete":false})"));
}

TEST_F(MarketCommands, HeikinAshiCandlesFromObjectsAndArrays) {
  // The first candle opens at (10 + 11) / 2 = 10.5 and closes at (10 + 12 + 9 + 11) / 4 = 10.5.
  // The second opens at the middle of that body, 10.5, and closes at (11 + 13 + 10 + 12) / 4 =
  // 11.5, a change of 9.52%. The changes sent, 99 and -7, are replaced, and the extra closeTime is
  // ignored.
  EXPECT_EQ(call("market_heikin_ashi",
                 R"({"candles":[{"openTime":1,"open":10,"high":12,"low":9,"close":11,"volume":3,"quoteVolume":33,)"
                 R"("changePct":99,"closeTime":5},[2,11,13,10,12,4,48,-7]]})"),
            answered(R"([{"openTime":1,"open":10.5,"high":12.0,"low":9.0,"close":10.5,"volume":3.0,"quoteVolume":33.0,)"
                     R"("changePct":0.0},{"openTime":2,"open":10.5,"high":13.0,"low":10.0,"close":11.5,"volume":4.0,)"
                     R"("quoteVolume":48.0,"changePct":9.523809523809534}])"));
  EXPECT_EQ(call("market_heikin_ashi", R"({"candles":[]})"), answered("[]"));
  // Two candles with the same open time break the order as well; times must strictly rise.
  EXPECT_EQ(call("market_heikin_ashi", R"({"candles":[[2,11,13,10,12,4,48,0],[2,11,13,10,12,4,48,0]]})"),
            rejected("Candles must go from oldest to newest, one per open time."));
  // The high of 10 lies below the open of 11. The shape is right, so this comes from the
  // calculation, not from decoding.
  EXPECT_EQ(call("market_heikin_ashi", R"({"candles":[[2,11,10,10,12,4,48,0]]})"),
            rejected("A candle has impossible prices."));
  // The change is recalculated anyway, but a candle sent without it is still refused.
  EXPECT_EQ(call("market_heikin_ashi", R"({"candles":[{"openTime":1,"open":10,"high":12,"low":9,"close":11,)"
                                       R"("volume":3,"quoteVolume":33}]})"),
            rejected("invalid args `candles` for command `market_heikin_ashi`: missing field `changePct`"));
  EXPECT_EQ(call("market_heikin_ashi", R"({"candles":[[1,2,3,1,2,0,0]]})"),
            rejected("invalid args `candles` for command `market_heikin_ashi`: invalid length 7, expected struct "
                     "LiveCandle with 8 elements"));

  // One candle above the limit of 20000. The open times rise and the prices are possible, so the
  // count is the only reason to refuse.
  std::string many = R"({"candles":[)";
  for (int i = 0; i < 20'001; ++i) many += (i > 0 ? "," : "") + ("[" + std::to_string(i) + ",1,1,1,1,0,0,0]");
  EXPECT_EQ(call("market_heikin_ashi", many + "]}"), rejected("A chart sends at most 20000 candles."));
}

TEST_F(MarketCommands, IndicatorsFromObjectAndArrayRequests) {
  // Twenty hourly closes from 100 to 119, each one higher than the last, which makes the results
  // below easy to work out.
  json open_times = json::array(), closes = json::array();
  for (int i = 0; i < 20; ++i) {
    open_times.push_back(kT0 + i * kHour);
    closes.push_back(100 + i);
  }
  const auto args = [&](const json& requests) {
    return json{{"openTimes", open_times}, {"closes", closes}, {"intervalSeconds", 3600}, {"quote", ""},
                {"requests", requests}}.dump();
  };
  // An RSI of 14 needs 14 changes, so 15 closes: the first 14 values are null and the last six are
  // 100, because no close ever falls.
  std::string rsi_values = "[";
  for (int i = 0; i < 20; ++i) rsi_values += i == 0 ? "null" : i < 14 ? ",null" : ",100.0";
  const std::string rsi = R"([{"label":"RSI 14","pane":"lower","bounds":[0.0,100.0],"levels":[30.0,70.0],)"
                          R"("lines":[{"name":"RSI","style":"line","values":)" + rsi_values + "]}]}]";
  EXPECT_EQ(call("market_indicators", args(json::parse(R"([{"kind":"rsi","period":14}])"))), answered(rsi));
  // The positional form of the same request must give the same text.
  EXPECT_EQ(call("market_indicators", args(json::parse(R"([["rsi",14]])"))), answered(rsi));

  // Results keep the order of the requests, so MACD comes first. The moving average over two
  // candles has no value at the first and (100 + 101) / 2 = 100.5 at the second.
  const Settlement mixed = call("market_indicators", args(json::parse(R"([["macd",3,6,2],{"kind":"sma","period":2}])")));
  ASSERT_TRUE(mixed.ok) << mixed.json;
  const json results = json::parse(mixed.json);
  EXPECT_EQ(results[0]["label"], "MACD 3, 6, 2");
  EXPECT_EQ(results[0]["levels"].dump(), "[0.0]");
  EXPECT_EQ(results[0]["lines"][0]["style"], "columns");
  EXPECT_EQ(results[1]["lines"][0]["values"][0], nullptr);
  EXPECT_EQ(results[1]["lines"][0]["values"][1], 100.5);

  EXPECT_EQ(call("market_indicators", args(json::array())), answered("[]"));
  // Nine copies of a valid request, one more than a chart may show.
  EXPECT_EQ(call("market_indicators", args(json(std::vector<json>(9, {{"kind", "sma"}, {"period", 2}})))),
            rejected("A chart shows at most 8 indicators."));
  EXPECT_EQ(call("market_indicators", args(json::parse(R"([{"kind":"sma","period":0}])"))),
            rejected("The period must be between 1 and 500 candles."));
  // An unknown kind fails while decoding and names the argument, while a period of 0 decodes and
  // is refused by the calculation.
  EXPECT_EQ(call("market_indicators", args(json::parse(R"([{"kind":"SMA","period":20}])"))),
            rejected("invalid args `requests` for command `market_indicators`: unknown variant `SMA`, expected one of "
                     "`sma`, `ema`, `bollinger`, `rsi`, `macd`"));
  // The kind itself is not counted: once "rsi" is taken off, no element is left where one is
  // expected.
  EXPECT_EQ(call("market_indicators", args(json::parse(R"([["rsi"]])"))),
            rejected("invalid args `requests` for command `market_indicators`: invalid length 0, expected struct "
                     "variant IndicatorRequest::Rsi with 1 elements"));
}

// The file name is escaped as JSON, while the candles go in as raw text so that a malformed list
// can be sent too. The base `1000-SATS` shows up in the header as `1000sats`.
std::string export_args(std::string_view file_name, const std::string& candles) {
  return R"({"fileName":)" + json(file_name).dump() + R"(,"base":"1000-SATS","quote":"usdt","candles":)" + candles + "}";
}

// Binary mode and reading by character keep each byte, line ends included, as it is in the file.
std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(MarketCommands, ExportWritesTheCsvIntoTheReportsFolderAndReplacesAnEarlierFile) {
  const fs::path folder = dir_ / "downloads" / "VELMAR reports";
  const fs::path target = folder / "BTC chart.csv";
  // The first candle is from 2023 and the second opens one millisecond before 1970, so they run
  // backwards.
  const std::string candles = R"([[1700000000999,1,2,0.5,1.5,0.0000001,12.5,0],)"
                              R"({"openTime":-1,"open":100,"high":100,"low":100,"close":100,"volume":-5,)"
                              R"("quoteVolume":0,"changePct":0}])";
  const std::string header = "open_time_utc,open,high,low,close,volume_1000sats,volume_usdt\n";
  // Candles out of order: nothing is written, not even the folder.
  EXPECT_EQ(call("market_export_candles", export_args("BTC chart", candles)),
            rejected("Candles must go from oldest to newest, one per open time."));
  EXPECT_FALSE(fs::exists(folder));

  // The same candles the right way round. Times are rounded down to the second: -1 ms becomes
  // 23:59:59 of the day before 1970, and the 999 ms of the other are dropped. The tiny volume must
  // be written without an exponent.
  const std::string ordered = R"([{"openTime":-1,"open":100,"high":100,"low":100,"close":100,"volume":-5,)"
                              R"("quoteVolume":0,"changePct":0},[1700000000999,1,2,0.5,1.5,0.0000001,12.5,0]])";
  // The name is trimmed and its extension is not doubled, so this call and the later one named
  // "BTC chart" write the same file. The answer is the full path.
  EXPECT_EQ(call("market_export_candles", export_args(" BTC chart.csv ", ordered)),
            answered(json(target.string()).dump()));
  EXPECT_EQ(read_text(target), header + "1969-12-31T23:59:59Z,100,100,100,100,-5,0\n"
                                        "2023-11-14T22:13:20Z,1,2,0.5,1.5,0.0000001,12.5\n");

  // The earlier file is replaced whole by a new one: a second name for the old file keeps the old bytes.
  fs::create_hard_link(target, folder / "kept.csv");
  // An empty list is a valid export and leaves only the header.
  EXPECT_EQ(call("market_export_candles", export_args("BTC chart", "[]")), answered(json(target.string()).dump()));
  EXPECT_EQ(read_text(target), header);
  // Both names shared one file until now. Writing into that file would have changed this copy too,
  // so the old bytes prove that a new file took over the name.
  EXPECT_EQ(read_text(folder / "kept.csv"), header + "1969-12-31T23:59:59Z,100,100,100,100,-5,0\n"
                                                     "2023-11-14T22:13:20Z,1,2,0.5,1.5,0.0000001,12.5\n");
  // A name cannot lead out of the reports folder.
  EXPECT_EQ(call("market_export_candles", export_args("../../evil", "[]")),
            answered(json((folder / "-..-evil.csv").string()).dump()));
  // The listing also shows that no temporary stayed behind. It is sorted because a directory is
  // read in no fixed order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"-..-evil.csv", "BTC chart.csv", "kept.csv"}));
}

TEST_F(MarketCommands, ExportSettlesTheFolderAndTheNameBeforeTheCandles) {
  // More candles than allowed, so that a call with a bad name as well has two reasons to be
  // refused.
  std::string many = "[";
  for (int i = 0; i < 20'001; ++i) many += (i > 0 ? "," : "") + ("[" + std::to_string(i) + ",1,1,1,1,0,0,0]");
  many += "]";
  // The name is answered although the candles are wrong too; with a good name the next call
  // reaches the candle limit.
  EXPECT_EQ(call("market_export_candles", export_args(" .. ", many)), rejected("The export needs a file name."));
  EXPECT_EQ(call("market_export_candles", export_args("big", many)), rejected("A chart sends at most 20000 candles."));
  // A candle that cannot be read is refused while decoding, before the command looks at the folder
  // or the name.
  EXPECT_EQ(call("market_export_candles", R"({"fileName":"x","base":"BTC","quote":"USDT","candles":[[1]]})"),
            rejected("invalid args `candles` for command `market_export_candles`: invalid length 1, expected struct "
                     "LiveCandle with 8 elements"));

  fs::create_directories(dir_ / "downloads");
  // Puts a plain file at the folder's path. This works only because the refused calls above have
  // not created the folder.
  std::ofstream(dir_ / "downloads" / "VELMAR reports") << "a file where the folder should be";
  EXPECT_EQ(call("market_export_candles", export_args("chart", "[]")),
            rejected("The reports folder could not be created: Not a directory"));
}

// The same app and fake, but with an error in place of the Downloads folder.
class MarketCommandsWithoutDownloads : public MarketCommands {
 protected:
  MarketCommandsWithoutDownloads() : MarketCommands("unknown path") {}
};

TEST_F(MarketCommandsWithoutDownloads, ExportAnswersThePathServicesText) {
  // The name and the empty list are both acceptable, so the folder is the only thing that can
  // fail, and its text must arrive without a prefix.
  EXPECT_EQ(call("market_export_candles", export_args("chart", "[]")), rejected("unknown path"));
}

}  // namespace
}  // namespace velmar::app
