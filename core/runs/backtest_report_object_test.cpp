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

namespace velmar::runs {
namespace {

using support::Json;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const datasets::Dataset& swinging() {
  static const datasets::Dataset d =
      datasets::import_csv(testing::swinging_csv(300, 3600), "swing.csv", datasets::testing::hourly_spec()).value();
  return d;
}

strategy::BacktestSettings settings(double holdout_pct) { return {10'000, 0.1, 0.05, holdout_pct, std::nullopt, std::nullopt}; }

strategy::GraphDocument strategy(bool with_exit) {
  return testing::rsi_sma_strategy({{"stop_loss_pct", 2}, {"take_profit_pct", 4}, {"trailing_stop_pct", 1}}, with_exit)
      .graph();
}

// Two entry columns and an exit column over every candle; some cells blank (unknown).
std::string signals_file() {
  std::string out = "time,entry:a,entry:b,exit:c\n";
  for (std::size_t i = 0; i < swinging().candles.size(); ++i) {
    out += std::to_string(swinging().candles[i].open_time);
    out += i % 7 == 0 ? ",1" : ",0";
    out += i % 11 == 0 ? "," : ",1";
    out += i % 7 == 3 ? ",1\n" : ",0\n";
  }
  return out;
}

void expect_bytes_of_value(const BacktestReport& report, const std::string& label) {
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
    EXPECT_TRUE(c.shows(report->to_value())) << c.label;
    expect_bytes_of_value(*report, c.label);
  }
}

TEST(BacktestReportBytes, KeysSetAndErasedAsOnAJsonObject) {
  auto report = backtest_dataset(strategy(true), swinging(), settings(20), nullptr, nullptr);
  ASSERT_TRUE(report) << report.error();
  Json expected = report->to_value();
  const auto both = [&](const auto& change) {
    change(*report);
    change(expected);
  };
  both([](auto& r) { r.erase("trades"); });
  both([](auto& r) { r.erase("no such key"); });
  both([](auto& r) { r["equity"] = "replaced"; });
  both([](auto& r) { r["signals"]["exit"] = 1; });
  both([](auto& r) { r["signalsFile"] = {{"name", "caf\xc3\xa9"}}; });
  both([](auto& r) { r["tradesAfter"] = 2; });
  both([](auto& r) { r[""] = nullptr; });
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
    auto report = backtest_dataset(strategy(true), swinging(), settings(20), nullptr, nullptr);
    ASSERT_TRUE(report) << report.error();
    ASSERT_NE(report->native_analysis(), nullptr);
    Json expected = report->to_value();
    ASSERT_TRUE(expected["analysis"]["benchmark"].is_object());
    change(*report, expected);
    EXPECT_EQ(report->native_analysis(), nullptr);
    EXPECT_EQ(report->contains("analysis"), expected.contains("analysis"));
    EXPECT_EQ(report->to_value(), expected);
    EXPECT_EQ(report->to_bytes().value(), support::json_to_vec(expected).value());
  }
}

TEST(BacktestReportBytes, RefusesWhatTheValueCannotBeWrittenAs) {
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
    EXPECT_EQ(direct.error(), support::json_to_vec(report->to_value()).error());
  }
}

TEST(BacktestReportBytes, ListsWriteNullForUnknownAndNonFiniteValues) {
  const composition::Alignment times(composition::MarketContext{}, {0, 60, 120});
  const simulation::SimTrade unsized{0, 10.0, 2, 12.0, 0.0, 0.25, simulation::ExitReason::stop_loss};
  const BacktestReport report(Json{{"a", 1}, {"zeta", "z"}},
                              ReportLists{times,
                                          2,
                                          {1.5, kInf},
                                          composition::Observations::from({std::nullopt, kNaN, 3.0}),
                                          std::nullopt,
                                          {unsized}});
  const std::string expected =
      R"({"a":1,"equity":[1.5,null],"signals":{"entry":[null,null],"exit":null},"timestamps":[0,60],)"
      R"("trades":[{"barsHeld":3,"entryBar":0,"entryPrice":10.0,"entryTime":0,"exitBar":2,"exitPrice":12.0,)"
      R"("exitReason":"stop_loss","exitTime":120,"fees":0.25,"netPnl":-0.25,"quantity":0.0,"returnPct":null}],)"
      R"("zeta":"z"})";
  EXPECT_EQ(support::json_to_vec(report.to_value()).value(), expected);
  EXPECT_EQ(report.to_bytes().value(), expected);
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
    if (gap > 1) bytes.insert(gap, "," + member);
    else bytes.insert(gap, bytes.size() > 2 ? member + "," : member);
    return bytes;
  };
  const auto expected = [&](std::string_view key) {
    Json value = report.to_value();
    value[std::string(key)] = 0;
    return support::json_to_vec(value).value();
  };
  for (std::string_view key : {"0", "b", "runId", "timestampz", "zz"}) EXPECT_EQ(filled(key), expected(key)) << key;
  for (std::string_view key : {"a", "equity", "signals", "timestamps", "trades", "zeta"}) report.erase(key);
  EXPECT_EQ(filled("runId"), R"({"runId":0})");
}

}  // namespace
}  // namespace velmar::runs
