/*
 * Checks the market record readers and writers against exact JSON text and exact error messages.
 * Reader cases start as JSON text; a list of live candles that reads well is written back out, so
 * one table covers both directions. The writer tests build the structs by hand and compare the
 * whole string, which makes key order, number form and nulls part of what is checked. The last
 * test writes a large answer and compares each line in it with the same line written alone.
 */
#include "binance/market_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/json_reader.hpp"

namespace velmar::binance {
namespace {

using namespace indicator;
using support::Json;

// Dereferences the parse result unchecked, so the text has to be valid JSON. A case about
// malformed text cannot go through here.
Json parsed(std::string_view text) { return *support::parse_json(text); }

// Folds both outcomes into one string: the reader's message on failure, otherwise the candles
// written back as JSON. This lets a table row hold a single expected text.
std::string candles_outcome(std::string_view text) {
  auto r = read_live_candles(parsed(text));
  if (!r) return r.error().message;
  return *live_candles_json(*r);
}

TEST(MarketRecords, LiveCandlesAreReadFromObjectsOrArraysOfEight) {
  // The shared answer for the object row and the array row. Integers such as 9 come back as 9.0
  // because those members are doubles, while openTime stays 1; the extra closeTime of the object
  // row is gone.
  const std::string one =
      R"([{"openTime":1,"open":2.0,"high":3.0,"low":1.0,"close":2.5,"volume":-1.0,"quoteVolume":4.0,"changePct":9.0}])";
  // The outcome is only a view, and two rows view the string above, so that string has to outlive
  // the table.
  struct Case {
    std::string_view text, outcome;
  };
  // Too few and too many elements fail with different messages: seven values name the struct, nine
  // ask for fewer elements. 9223372036854775808 is 2^63, one past the largest signed 64-bit
  // integer, so it is reported as a wrong value, whereas 1.5 is a wrong type.
  const Case cases[] = {
      {R"([{"changePct":9,"quoteVolume":4,"volume":-1,"close":2.5,"low":1,"high":3,"open":2,"openTime":1,"closeTime":7}])",
       one},
      {R"([[1,2,3,1,2.5,-1,4,9]])", one},
      {R"([])", "[]"},
      {R"([{"openTime":1,"open":2,"high":3,"low":1,"close":2.5,"volume":-1,"quoteVolume":4}])",
       "missing field `changePct`"},
      {R"([[1,2,3,1,2.5,-1,4]])", "invalid length 7, expected struct LiveCandle with 8 elements"},
      {R"([[1,2,3,1,2.5,-1,4,9,0]])", "invalid length 9, expected fewer elements in array"},
      {R"([[1.5,2,3,1,2.5,-1,4,9]])", "invalid type: floating point `1.5`, expected i64"},
      {R"([[9223372036854775808,2,3,1,2.5,-1,4,9]])", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"([[1,"2",3,1,2.5,-1,4,9]])", "invalid type: string \"2\", expected f64"},
      {R"([[1,2,3,1,2.5,-1,4,null]])", "invalid type: null, expected f64"},
      {R"([1])", "invalid type: integer `1`, expected struct LiveCandle"},
      {R"({"openTime":1})", "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) EXPECT_EQ(candles_outcome(c.text), c.outcome) << c.text;
}

TEST(MarketRecords, IndicatorRequestsAreTaggedObjectsOrArraysWithTheTagFirst) {
  struct Case {
    std::string_view text;
    // The alternative held says what the row expects: a request means the read succeeds, a string
    // means it fails with that message.
    std::variant<IndicatorRequest, std::string> outcome;
  };
  // Used for both the object and the array form, since the tag is matched with its case and a
  // wrong one gives the same message in either.
  const std::string kinds = "unknown variant `SMA`, expected one of `sma`, `ema`, `bollinger`, `rsi`, `macd`";
  // The reader checks type and range, not sense: a period of 0 is accepted. 4294967295 is the
  // largest u32 and 4294967296 the first one refused. 2e1 equals 20 but parses as floating point,
  // so it is refused too. Lengths in the array messages leave out the tag: ["rsi"] reports 0 and
  // ["rsi",14,1] reports 2.
  const Case cases[] = {
      {R"({"kind":"sma","period":20})", IndicatorRequest{Sma{20}}},
      {R"({"period":20,"kind":"sma","color":"red"})", IndicatorRequest{Sma{20}}},
      {R"({"kind":"ema","period":0})", IndicatorRequest{Ema{0}}},
      {R"({"kind":"bollinger","period":20,"deviations":3})", IndicatorRequest{Bollinger{20, 3.0}}},
      {R"({"kind":"rsi","period":4294967295})", IndicatorRequest{Rsi{4'294'967'295u}}},
      {R"({"kind":"macd","fast":12,"slow":26,"signal":9})", IndicatorRequest{Macd{12, 26, 9}}},
      {R"(["rsi",14])", IndicatorRequest{Rsi{14}}},
      {R"(["bollinger",20,2.5])", IndicatorRequest{Bollinger{20, 2.5}}},
      {R"(["macd",12,26,9])", IndicatorRequest{Macd{12, 26, 9}}},
      {R"({"kind":"SMA","period":20})", kinds},
      {R"(["SMA",20])", kinds},
      {R"({"period":20})", "missing field `kind`"},
      {R"({"kind":5,"period":20})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"kind":"sma","period":20.5})", "invalid type: floating point `20.5`, expected u32"},
      {R"({"kind":"sma","period":2e1})", "invalid type: floating point `20.0`, expected u32"},
      {R"({"kind":"sma","period":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"kind":"sma","period":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"bollinger","period":20})", "missing field `deviations`"},
      {R"({"kind":"macd","fast":12,"slow":26})", "missing field `signal`"},
      {R"(["rsi"])", "invalid length 0, expected struct variant IndicatorRequest::Rsi with 1 elements"},
      {R"(["rsi",14,1])", "invalid length 2, expected fewer elements in array"},
      {R"([])", "invalid length 0, expected internally tagged enum IndicatorRequest"},
      {R"(null)", "invalid type: null, expected internally tagged enum IndicatorRequest"},
      {R"("sma")", "invalid type: string \"sma\", expected internally tagged enum IndicatorRequest"},
      {R"(true)", "invalid type: boolean `true`, expected internally tagged enum IndicatorRequest"},
  };
  for (const Case& c : cases) {
    // The reader takes a list, so each row is wrapped in brackets to make a list of one.
    auto read = read_indicator_requests(parsed("[" + std::string(c.text) + "]"));
    if (const auto* message = std::get_if<std::string>(&c.outcome)) {
      // Asserted rather than expected, because the next line reads the error, which exists only
      // after a failed read.
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().message, *message) << c.text;
    } else {
      ASSERT_TRUE(read) << c.text << ' ' << read.error().message;
      // Stops the test before front() could be called on an empty vector.
      ASSERT_EQ(read->size(), 1u);
      EXPECT_TRUE(read->front() == std::get<IndicatorRequest>(c.outcome)) << c.text;
    }
  }
  // Without the brackets the object itself is refused for not being a list, before its missing
  // period could matter.
  EXPECT_EQ(read_indicator_requests(parsed(R"({"kind":"sma"})")).error().message,
            "invalid type: map, expected a sequence");
}

TEST(MarketRecords, StatsAreWrittenWithEveryKeyInOrderAndNullsWhereAbsent) {
  // The average range and the worst move are never set below, and the expected text has null for
  // atrPct and worst.
  MarketStats s;
  // The second return has no figure: its entry stays in the list with its label and candle count,
  // and only pct becomes null.
  s.returns = {{"1d", 1, 2.5}, {"180d", 180, std::nullopt}};
  s.volatility_pct = 41.0;
  s.max_drawdown_pct = -12.5;
  s.from_high_pct = -1;
  s.from_low_pct = 30;
  s.range_position_pct = 50;
  s.mean_range_pct = 0.75;
  // Comes out as 33.333333333333336, enough digits to read back as the same double.
  s.up_share_pct = 100.0 / 3;
  // An integer member, written as -2 without the .0 that whole doubles such as 41.0 get.
  s.streak = -2;
  s.best = CandleMove{1'704'067'200'000, 3};
  // A double this large is written in exponent form, as 1e+21.
  s.mean_quote_volume = 1e21;
  // JSON has no infinity, so this set but non-finite number is expected as null, just like an
  // absent one.
  s.last_volume_ratio = std::numeric_limits<double>::infinity();
  s.averages = {{20, 100, -0.5}};
  // Filled by position: the up, down and flat counts first, then the three volumes in the same
  // order.
  s.balance = {2, 1, 0, 10.5, 3, 0};
  s.distribution = {{-0.5, 0, 1}, {0, 0.5, 2}};
  // Says 3 while the chart below holds one candle. The expected text repeats both, so the writer
  // copies the figures and does not work them out again.
  s.closed_candles = 3;
  // Filled by position as well. The candle's eight numbers follow the key order: open time, open,
  // high, low, close, volume, quote volume, change.
  MarketChart chart{"BTCUSDT", "1d", 86400, "BTC", "USDT", {{1'704'067'200'000, 100, 100, 100, 100, 0, 0, 0}}, false,
                    ChartSummary{100, 0, 100, 100, 0}, s, "Binance spot market data (x), for display only", 7};
  EXPECT_EQ(*market_chart_json(chart),
            R"({"symbol":"BTCUSDT","interval":"1d","intervalSeconds":86400,"baseCurrency":"BTC","quoteCurrency":"USDT",)"
            R"("candles":[{"openTime":1704067200000,"open":100.0,"high":100.0,"low":100.0,"close":100.0,"volume":0.0,)"
            R"("quoteVolume":0.0,"changePct":0.0}],"lastOpen":false,)"
            R"("summary":{"last":100.0,"changePct":0.0,"high":100.0,"low":100.0,"quoteVolume":0.0},)"
            R"("stats":{"returns":[{"label":"1d","candles":1,"pct":2.5},{"label":"180d","candles":180,"pct":null}],)"
            R"("volatilityPct":41.0,"maxDrawdownPct":-12.5,"fromHighPct":-1.0,"fromLowPct":30.0,"rangePositionPct":50.0,)"
            R"("atrPct":null,"meanRangePct":0.75,"upSharePct":33.333333333333336,"streak":-2,)"
            R"("best":{"openTime":1704067200000,"pct":3.0},"worst":null,"meanQuoteVolume":1e+21,"lastVolumeRatio":null,)"
            R"("averages":[{"period":20,"value":100.0,"distancePct":-0.5}],)"
            R"("balance":{"up":2,"down":1,"flat":0,"upVolume":10.5,"downVolume":3.0,"flatVolume":0.0},)"
            R"("distribution":[{"fromPct":-0.5,"toPct":0.0,"count":1},{"fromPct":0.0,"toPct":0.5,"count":2}],)"
            R"("closedCandles":3},"source":"Binance spot market data (x), for display only","fetchedAt":7})");
}

TEST(MarketRecords, IndicatorResultsOlderPagesAndPairs) {
  // Bounds become an array of two, and the two missing observations become nulls that keep 100.0
  // at the third place.
  IndicatorResult rsi{"RSI 2", IndicatorPane::lower, std::pair{0.0, 100.0}, {30, 70},
                      {{"RSI", LineStyle::line, composition::Observations::from({std::nullopt, std::nullopt, 100.0})}}};
  IndicatorResult macd{"MACD 1, 2, 1", IndicatorPane::lower, std::nullopt, {0},
                       {{"Histogram", LineStyle::columns, composition::Observations::from({-0.5, 0.0, 1.25})}}};
  // Tells absent from empty: missing bounds are written as null, while empty levels and lines are
  // written as [].
  IndicatorResult sma{"SMA 1", IndicatorPane::price, std::nullopt, {}, {}};
  // A vector copies its elements out of an initializer list, so the moves only spare the copy into
  // that list and IndicatorResult has to stay copyable.
  const std::vector<IndicatorResult> results{std::move(rsi), std::move(macd), std::move(sma)};
  EXPECT_EQ(*indicator_results_json(results),
            R"([{"label":"RSI 2","pane":"lower","bounds":[0.0,100.0],"levels":[30.0,70.0],)"
            R"("lines":[{"name":"RSI","style":"line","values":[null,null,100.0]}]},)"
            R"({"label":"MACD 1, 2, 1","pane":"lower","bounds":null,"levels":[0.0],)"
            R"("lines":[{"name":"Histogram","style":"columns","values":[-0.5,0.0,1.25]}]},)"
            R"({"label":"SMA 1","pane":"price","bounds":null,"levels":[],"lines":[]}])");
  EXPECT_EQ(*indicator_results_json({}), "[]");

  EXPECT_EQ(*older_candles_json(OlderCandles{{{5, 1, 2, 0.5, 1.5, 3, 4.5, 50}}, true}),
            R"({"candles":[{"openTime":5,"open":1.0,"high":2.0,"low":0.5,"close":1.5,"volume":3.0,"quoteVolume":4.5,)"
            R"("changePct":50.0}],"complete":true})");
  EXPECT_EQ(*older_candles_json(OlderCandles{}), R"({"candles":[],"complete":false})");

  // The quotes inside the name have to come out escaped, or they would end the JSON string early.
  const MarketPair pair{"ETHBTC", "Ether \"priced\" in bitcoin", "Crypto", "eth btc", "BTC"};
  EXPECT_EQ(*market_pairs_json(std::span(&pair, 1)),
            R"([{"symbol":"ETHBTC","name":"Ether \"priced\" in bitcoin","group":"Crypto","words":"eth btc",)"
            R"("quoteCurrency":"BTC"}])");
}

// A whole chart's answer is written on several threads: every line's values still land in its
// own place, in order, with the same bytes as a line written alone.
TEST(MarketRecords, LargeIndicatorAnswersKeepEveryLineInPlace) {
  // The eight results hold 1, 2, 3, 1, 2, 3, 1 and 2 lines, 15 in all, with 10,000 values each:
  // 150,000 values of uneven grouping.
  std::vector<IndicatorResult> results;
  for (int r = 0; r < 8; ++r) {
    IndicatorResult result{"R" + std::to_string(r), IndicatorPane::price, std::nullopt, {}, {}};
    for (int l = 0; l < 1 + r % 3; ++l) {
      std::vector<std::optional<double>> values;
      // The first r * 10 values are missing, and the rest depend on result, line and index, so a
      // value in the wrong line shows up. For r = 2, l = 1, i = 21 the value is 2000 + 100 + 3 =
      // 2103.
      for (int i = 0; i < 10'000; ++i)
        values.push_back(i < r * 10 ? std::nullopt : std::optional(r * 1000 + l * 100 + i / 7.0));
      result.lines.push_back({"L" + std::to_string(l), LineStyle::line, composition::Observations::from(values)});
    }
    results.push_back(std::move(result));
  }
  const auto text = indicator_results_json(results);
  ASSERT_TRUE(text);
  const Json answer = parsed(*text);
  ASSERT_EQ(answer.size(), results.size());
  for (std::size_t r = 0; r < results.size(); ++r) {
    EXPECT_EQ(answer[r]["label"], results[r].label);
    // Asserted so that the inner loop does not index past the lines present in the answer.
    ASSERT_EQ(answer[r]["lines"].size(), results[r].lines.size());
    for (std::size_t l = 0; l < results[r].lines.size(); ++l) {
      const Json& line = answer[r]["lines"][l];
      EXPECT_EQ(line["name"], results[r].lines[l].name);
      // Puts the same line in an otherwise empty result, which gives the text to compare with.
      const auto alone = indicator_results_json(std::vector{IndicatorResult{"", IndicatorPane::price, std::nullopt, {},
                                                                            {results[r].lines[l]}}});
      ASSERT_TRUE(alone);
      EXPECT_EQ(line["values"], parsed(*alone)[0]["lines"][0]["values"]) << r << " " << l;
      // The text written alone ends with the line's own brace and then the three characters ]}],
      // which close the lines, the result and the list. Cutting those three leaves exactly the
      // line object.
      const std::size_t from = alone->find("{\"name\"");
      // Finds the same bytes anywhere in the large answer; the comparison of parsed values above
      // is what proves the place.
      EXPECT_NE(text->find(alone->substr(from, alone->size() - from - 3)), std::string::npos) << r << " " << l;
    }
  }
}

}  // namespace
}  // namespace velmar::binance
