/*
 * Checks that a report's directly written bytes equal those made by way of its JSON value, for
 * reports from real runs, changed reports and synthetic ones. The JSON path serves as the
 * reference, and a few literals pin down the format itself, so that an error common to both paths
 * would show. Run-based tests share one imported dataset and a small strategy; synthetic_report()
 * supplies the sizes and awkward values a run would not reliably give. The last tests also cover
 * the hash, the reused buffers and the gap offset.
 */
#include "runs/backtest_report_object.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "datasets/csv_import.hpp"
#include "datasets/test_fixtures.hpp"
#include "runs/ablation.hpp"
#include "runs/ai_run.hpp"
#include "runs/backtest_report.hpp"
#include "runs/graph_ablation.hpp"
#include "runs/signals_backtest.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "support/digest.hpp"

namespace velmar::runs {
namespace {

using support::Json;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const datasets::Dataset& swinging() {
  // Imported on first use and then shared by the tests, which is why it is handed out as const. A
  // failed import ends in value() throwing.
  static const datasets::Dataset d =
      datasets::import_csv(testing::swinging_csv(300, 3600), "swing.csv", datasets::testing::hourly_spec()).value();
  return d;
}

// A holdout of 0 gives a report whose "validation" is null; the 20 used by other cases splits off
// an out-of-sample part.
strategy::BacktestSettings settings(double holdout_pct) { return {10'000, 0.1, 0.05, holdout_pct, std::nullopt, std::nullopt}; }

strategy::GraphDocument strategy(bool with_exit) {
  // Without an exit the report's signals.exit is null, which takes the other branch when "signals"
  // is written.
  return testing::rsi_sma_strategy({{"stop_loss_pct", 2}, {"take_profit_pct", 4}, {"trailing_stop_pct", 1}}, with_exit)
      .graph();
}

// Two entry columns and an exit column over every candle; some cells blank (unknown).
std::string signals_file() {
  std::string out = "time,entry:a,entry:b,exit:c\n";
  for (std::size_t i = 0; i < swinging().candles.size(); ++i) {
    out += std::to_string(swinging().candles[i].open_time);
    // entry:a is 1 at candles 0, 7, 14 and so on, and 0 elsewhere.
    out += i % 7 == 0 ? ",1" : ",0";
    // entry:b is blank at every eleventh candle and 1 elsewhere. At candle 0, and again at 77, the
    // blank meets a 1 in entry:a, so an unknown cell also falls where the other column signals.
    out += i % 11 == 0 ? "," : ",1";
    // The exit is 1 at candles 3, 10, 17 and so on, three after each 1 of entry:a and never in the
    // same row.
    out += i % 7 == 3 ? ",1\n" : ",0\n";
  }
  return out;
}

void expect_bytes_of_value(const BacktestReport& report, const std::string& label) {
  // A failed ASSERT here leaves this helper only, not the test that called it; the caller goes on
  // with its next case.
  const auto direct = report.to_bytes();
  const auto via_value = support::json_to_vec(report.to_value());
  ASSERT_TRUE(direct) << label << ": " << direct.error().text();
  ASSERT_TRUE(via_value) << label << ": " << via_value.error().text();
  EXPECT_EQ(*direct, *via_value) << label;
}

TEST(BacktestReportBytes, EqualTheBytesOfTheValueForEveryRunKind) {
  struct Case {
    const char* label;
    std::function<support::Result<BacktestReport>()> run;
    // What the case is about, read on the value.
    std::function<bool(const Json&)> shows;
  };
  // Guards against empty comparisons: with no trades, the code that writes a trade would not run
  // and the bytes would still match. The const operator[] needs the key to exist, so optional keys
  // are tested with contains().
  const auto has_trades = [](const Json& r) { return !r["trades"].empty(); };
  const Case cases[] = {
      {"plain", [] { return backtest_dataset(strategy(true), swinging(), settings(0), nullptr, nullptr); },
       [&](const Json& r) { return has_trades(r) && r["validation"].is_null(); }},
      {"holdout", [] { return backtest_dataset(strategy(true), swinging(), settings(20), nullptr, nullptr); },
       [&](const Json& r) { return has_trades(r) && !r["validation"].is_null(); }},
      {"no exit", [] { return backtest_dataset(strategy(false), swinging(), settings(0), nullptr, nullptr); },
       [&](const Json& r) { return has_trades(r) && r["signals"]["exit"].is_null(); }},
      {"ablation", [] { return ablation_run(strategy(true), swinging(), settings(20), nullptr, nullptr); },
       [&](const Json& r) { return has_trades(r) && !r["ablation"]["components"].empty(); }},
      {"AI run", [] { return ai_strategy_run(strategy(true), swinging(), settings(20), false, std::nullopt); },
       [&](const Json& r) { return has_trades(r) && r.contains("aiCutoff") && !r.contains("eventContext"); }},
      {"AI ablation", [] { return ai_strategy_run(strategy(true), swinging(), settings(0), true, std::nullopt); },
       [&](const Json& r) { return r.contains("ablation") && !r.contains("eventContext"); }},
      {"signals", [] { return signals_backtest_run(signals_file(), "s.csv", swinging(), settings(0), nullptr); },
       [&](const Json& r) { return has_trades(r) && r.contains("signalsFile") && !r.contains("definitions"); }},
      {"signals ablation",
       [] { return signals_ablation_run(signals_file(), "s.csv", swinging(), settings(20), nullptr); },
       [&](const Json& r) { return has_trades(r) && r.contains("signalsFile") && r.contains("ablation"); }},
  };
  for (const Case& c : cases) {
    const auto report = c.run();
    ASSERT_TRUE(report) << c.label << ": " << report.error();
    // Shows that the run still has the trait its case is named for. It is an EXPECT, so the bytes
    // are compared even when the trait is gone.
    EXPECT_TRUE(c.shows(report->to_value())) << c.label;
    expect_bytes_of_value(*report, c.label);
  }
}

TEST(BacktestReportBytes, KeysSetAndErasedAsOnAJsonObject) {
  auto report = backtest_dataset(strategy(true), swinging(), settings(20), nullptr, nullptr);
  ASSERT_TRUE(report) << report.error();
  Json expected = report->to_value();
  // Applies one generic change to the report and to a plain Json copy, so the copy defines what
  // the report should do.
  const auto both = [&](const auto& change) {
    change(*report);
    change(expected);
  };
  // A list erased while native, a key that is not there, and a list replaced as a whole before it
  // was ever turned into JSON.
  both([](auto& r) { r.erase("trades"); });
  both([](auto& r) { r.erase("no such key"); });
  both([](auto& r) { r["equity"] = "replaced"; });
  // Changes one half of a native list; the entry conditions beside it must survive the conversion.
  both([](auto& r) { r["signals"]["exit"] = 1; });
  // Sorts between "signals" and "timestamps", so a small key has to be merged in among lists still
  // native. Its value is valid UTF-8 outside ASCII.
  both([](auto& r) { r["signalsFile"] = {{"name", "caf\xc3\xa9"}}; });
  // Sorts after the last list key, of which it is an extension.
  both([](auto& r) { r["tradesAfter"] = 2; });
  both([](auto& r) { r[""] = nullptr; });
  // One key for each state: erased, still native, and held as JSON.
  EXPECT_FALSE(report->contains("trades"));
  EXPECT_TRUE(report->contains("timestamps"));
  EXPECT_TRUE(report->contains("signalsFile"));
  EXPECT_EQ(report->to_value(), expected);
  EXPECT_EQ(report->to_bytes().value(), support::json_to_vec(expected).value());
}

TEST(BacktestReportBytes, AnalysisChangedAsOnAJsonObject) {
  const auto set_figure = [](auto& r) { r["analysis"]["stats"]["sharpe"] = 2; };
  const auto erase = [](auto& r) { r.erase("analysis"); };
  const auto replace = [](auto& r) { r["analysis"] = nullptr; };
  const std::function<void(BacktestReport&, Json&)> changes[] = {
      [&](BacktestReport& r, Json& v) { set_figure(r), set_figure(v); },
      [&](BacktestReport& r, Json& v) { erase(r), erase(v); },
      [&](BacktestReport& r, Json& v) { replace(r), replace(v); },
  };
  for (const auto& change : changes) {
    // A new report for each change, since an analysis that has left its native form does not
    // return to it.
    auto report = backtest_dataset(strategy(true), swinging(), settings(20), nullptr, nullptr);
    ASSERT_TRUE(report) << report.error();
    ASSERT_NE(report->native_analysis(), nullptr);
    Json expected = report->to_value();
    // Makes sure the analysis has a benchmark, and with it the second of its two long lists.
    ASSERT_TRUE(expected["analysis"]["benchmark"].is_object());
    change(*report, expected);
    // Changing a single figure is enough to end the native form; the whole analysis is then a JSON
    // value.
    EXPECT_EQ(report->native_analysis(), nullptr);
    // Tells erasing from setting to null: the key is gone after the first and still present after
    // the second.
    EXPECT_EQ(report->contains("analysis"), expected.contains("analysis"));
    EXPECT_EQ(report->to_value(), expected);
    EXPECT_EQ(report->to_bytes().value(), support::json_to_vec(expected).value());
  }
}

TEST(BacktestReportBytes, RefusesWhatTheValueCannotBeWrittenAs) {
  // A byte that is not UTF-8 in a value, the same byte in a key, and a NaN put into the Json
  // directly, where float_value() has not made it null.
  const std::function<void(BacktestReport&)> changes[] = {
      [](BacktestReport& r) { r["note"] = "\xff"; },
      [](BacktestReport& r) { r["\xff"] = 1; },
      [](BacktestReport& r) { r["metrics"]["bad"] = kNaN; },
  };
  for (const auto& change : changes) {
    auto report = backtest_dataset(strategy(true), swinging(), settings(0), nullptr, nullptr);
    ASSERT_TRUE(report) << report.error();
    change(*report);
    const auto direct = report->to_bytes();
    ASSERT_FALSE(direct);
    // The direct path must give the very error of the JSON path, not merely fail as well.
    EXPECT_EQ(direct.error(), support::json_to_vec(report->to_value()).error());
  }
}

TEST(BacktestReportBytes, ListsWriteNullForUnknownAndNonFiniteValues) {
  // Three open times but an end_bar of 2: "timestamps" and the conditions stop after two, while
  // the trade's exit at bar 2 still reads 120.
  const composition::Alignment times(composition::MarketContext{}, {0, 60, 120});
  // With quantity 0 the price move earns nothing, so netPnl is the fee alone, -0.25, and returnPct
  // is null. Bars 0 to 2 count as 3 held.
  const simulation::SimTrade unsized{0, 10.0, 2, 12.0, 0.0, 0.25, simulation::ExitReason::stop_loss};
  const BacktestReport report(Json{{"a", 1}, {"zeta", "z"}},
                              ReportLists{times,
                                          2,
                                          {1.5, kInf},
                                          composition::Observations::from({std::nullopt, kNaN, 3.0}),
                                          std::nullopt,
                                          {unsized}});
  // Written out by hand, so both paths are held to fixed bytes and not only to each other. The
  // unknown first entry and the known NaN after it both become null, as does the infinite equity.
  const std::string expected =
      R"({"a":1,"equity":[1.5,null],"signals":{"entry":[null,null],"exit":null},"timestamps":[0,60],)"
      R"("trades":[{"barsHeld":3,"entryBar":0,"entryPrice":10.0,"entryTime":0,"exitBar":2,"exitPrice":12.0,)"
      R"("exitReason":"stop_loss","exitTime":120,"fees":0.25,"netPnl":-0.25,"quantity":0.0,"returnPct":null}],)"
      R"("zeta":"z"})";
  EXPECT_EQ(support::json_to_vec(report.to_value()).value(), expected);
  EXPECT_EQ(report.to_bytes().value(), expected);
}


// A report of `bars` bars and `trades` trades whose values repeat in runs, change sign, and are
// sometimes unknown or not finite, so that every piece boundary falls inside such a stretch.
BacktestReport synthetic_report(std::size_t bars, std::size_t trades, bool with_benchmark) {
  std::vector<std::int64_t> times(bars);
  std::vector<double> equity(bars), drawdown(bars), benchmark(bars);
  std::vector<std::optional<double>> entry(bars), exit(bars);
  for (std::size_t i = 0; i < bars; ++i) {
    times[i] = static_cast<std::int64_t>(i) * 60'000;
    // Flat for 2500 bars and then changing for 2500, so both the repeated and the newly formatted
    // float are written.
    equity[i] = i % 5000 < 2500 ? 10'000.0 : 10'000.0 + static_cast<double>(i) / 7;
    // Bar 97 gives -0.0, whose text must keep its sign.
    drawdown[i] = i % 13 == 0 ? kNaN : -static_cast<double>(i % 97) / 3;
    // Starts at 0.0, the value a fresh float cache could mistake for one already written, and is
    // infinite at bar 8191, the last element of the first piece.
    benchmark[i] = i % 4096 == 4095 ? kInf : 1e-7 * static_cast<double>(i);
    entry[i] = i % 11 == 0 ? std::nullopt : std::optional<double>(static_cast<double>(i / 3000 % 2));
    // Known at odd bars only, so each 1.0 follows a null and the kept text has to outlast it.
    exit[i] = i % 2 ? std::optional<double>(1.0) : std::nullopt;
  }
  std::vector<simulation::SimTrade> made;
  for (std::size_t t = 0; t < trades; ++t) {
    // Avoids a remainder by zero when there are no bars. The exit below is held to the last bar,
    // so with one bar a trade enters and exits at bar 0.
    const std::uint64_t at = bars == 0 ? 0 : t % bars;
    made.push_back({at, 100.0 + static_cast<double>(t) / 3, std::min<std::uint64_t>(at + 2, bars - 1), 101.5,
                    t % 9 == 0 ? 0.0 : 0.5, 0.1, t % 2 ? simulation::ExitReason::stop_loss : simulation::ExitReason::signal});
  }
  simulation::Analysis analysis;
  analysis.drawdown_pct = drawdown;
  if (with_benchmark) analysis.benchmark = simulation::Benchmark{benchmark, 1, 2.5, -3.25};
  // The NaN month and the year without a month stay in the short part of the analysis, around
  // which the long lists are cut in.
  analysis.monthly_returns = {{2024, 1, 0.5}, {2024, 2, kNaN}};
  analysis.yearly_returns = {{2024, std::nullopt, 1.25}};
  const composition::Alignment alignment(composition::MarketContext{}, times);
  // "analysis" sorts before "appVersion" and "zeta" after "trades", so the report opens with a
  // native member and closes with a JSON one.
  return BacktestReport(Json{{"appVersion", "0.16.2"}, {"zeta", {1, 2}}},
                        ReportLists{alignment, bars, std::move(equity), composition::Observations::from(entry),
                                    composition::Observations::from(exit), std::move(made)},
                        std::move(analysis));
}

TEST(BacktestReportBytes, LongListsWrittenInPiecesEqualTheBytesOfTheValue) {
  struct Case {
    std::size_t bars, trades;
    bool benchmark;
  };
  // Around the 8,192 elements and 256 trades of one piece, with no trade, one and many.
  const Case cases[] = {{0, 0, false},    {1, 0, true},      {1, 1, true},       {8191, 255, true},
                        {8192, 256, false}, {8193, 257, true}, {20'000, 1000, true}};
  // Shared by all cases, so anything left over from the report before would show in the next one's
  // bytes.
  TextPieces pieces;
  std::string buffer;
  for (const Case& c : cases) {
    // The largest case makes three pieces of each per-bar list (8192, 8192 and 3616 elements) and
    // four of the trades (three of 256 and one of 232); 8192 bars with 256 trades end exactly on a
    // piece.
    const BacktestReport report = synthetic_report(c.bars, c.trades, c.benchmark);
    const std::string expected = support::json_to_vec(report.to_value()).value();
    EXPECT_EQ(report.to_bytes().value(), expected) << c.bars << " bars, " << c.trades << " trades";
    const auto written = report.write_into(buffer, "runId", pieces);
    ASSERT_TRUE(written);
    EXPECT_EQ(buffer, expected) << c.bars << " bars, " << c.trades << " trades";
    EXPECT_EQ(written->sha256, support::sha256_hex(expected));
    std::size_t gap = 0;
    (void)report.to_bytes("runId", gap);
    // Compares the gap of the reused pieces with the one found through fresh pieces.
    EXPECT_EQ(written->gap, gap);
  }
}

TEST(BacktestReportBytes, TheGapIsWhereAMissingKeyWouldBeWritten) {
  const composition::Alignment times(composition::MarketContext{}, {0, 60});
  BacktestReport report(Json{{"a", 1}, {"zeta", "z"}},
                        ReportLists{times, 2, {1.5, 2.5}, composition::Observations::from({1.0, 0.0}), std::nullopt, {}});
  // The bytes with {key: 0} written at the gap, as a caller completes a stored report.
  const auto filled = [&](std::string_view key) {
    std::size_t gap = 0;
    std::string bytes = report.to_bytes(key, gap).value();
    EXPECT_EQ(bytes, report.to_bytes().value());
    const std::string member = "\"" + std::string(key) + "\":0";
    // Past offset 1 a member precedes the gap, so the new one brings its comma in front. At 1 it
    // comes first and needs a comma behind it, unless the report is just "{}", which is 2 bytes
    // long.
    if (gap > 1) bytes.insert(gap, "," + member);
    else bytes.insert(gap, bytes.size() > 2 ? member + "," : member);
    return bytes;
  };
  const auto expected = [&](std::string_view key) {
    Json value = report.to_value();
    value[std::string(key)] = 0;
    return support::json_to_vec(value).value();
  };
  // One key for each kind of place: before every member, between a small key and a list, between
  // two lists (twice), and after the last member.
  for (std::string_view key : {"0", "b", "runId", "timestampz", "zz"}) EXPECT_EQ(filled(key), expected(key)) << key;
  // Takes away all six members, native and JSON alike, which leaves "{}" with the gap at 1.
  for (std::string_view key : {"a", "equity", "signals", "timestamps", "trades", "zeta"}) report.erase(key);
  EXPECT_EQ(filled("runId"), R"({"runId":0})");
}

}  // namespace
}  // namespace velmar::runs
