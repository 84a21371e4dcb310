/*
 * These tests build one graph in which the nodes stand for different naming cases, then compare
 * the labels produced with exact text. The graph covers default params, nested inputs, user tags
 * and kinds that have no phrase of their own. The label tests pass small hand-written kind maps,
 * so they do not depend on the catalog, while the last test reads the catalog itself.
 */
#include "editor/condition_labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::editor {
namespace {

using support::Json;

// A graph of labelled examples; each node id names what it shows.
strategy::GraphDocument examples() {
  strategy::GraphDocument g;
  // A kind without a dot is shorthand: "ema" becomes "official.ema@1". A kind with a dot, such as
  // "strategy.long_entry@1", is stored as given.
  const auto add = [&](std::string id, std::string kind, Json params = Json::object()) {
    g.nodes.push_back({std::move(id), kind.find('.') == std::string::npos ? "official." + kind + "@1" : kind, 0, 0,
                       std::move(params)});
  };
  // Edge ids come from the current edge count (e0, e1, ...), so they stay unique as long as edges
  // are only appended.
  const auto wire = [&](std::string from, std::string to, std::string port) {
    g.edges.push_back({"e" + std::to_string(g.edges.size()), std::move(from), "value", std::move(to), std::move(port)});
  };
  add("price", "price_series");
  add("candles", "candles");
  add("ema9", "ema", {{"period", 9}});
  add("ema21", "ema", {{"period", 21}});
  add("ema_default", "ema");
  add("rsi14", "rsi", {{"period", 14}});
  add("ema_of_rsi", "ema", {{"period", 9}});
  // Without a "period" the expected name is no "RSI(n)" form but the kind's label plus its params:
  // "RSI 3", with the "run" timeframe left out.
  add("rsi_bare", "rsi", {{"timeframe", "run"}, {"smooth", 3}});
  add("cross", "cross_above");
  add("oversold", "compare_level", {{"operator", "lte"}, {"level", 30}});
  // "ne" yields no phrase, and the test's kind map lacks this kind, so the raw kind is expected
  // with the params in key order: level 30, then operator ne.
  add("odd_operator", "compare_level", {{"operator", "ne"}, {"level", 30}});
  add("four_hours", "candles_to_timeframe", {{"timeframe", "4h"}});
  add("atr_4h", "atr");
  add("atr", "atr");
  add("sum", "add");
  add("sum_of_sums", "add");
  add("difference", "subtract");
  add("minus", "add_number", {{"amount", -2.5}});
  add("plus_zero", "add_number");
  add("hours", "time_between");
  add("session", "time_between", {{"start_hour", 9}, {"start_minute", 30}, {"end_hour", 16}, {"utc_offset", -5}});
  // Six nodes in a row go one past the depth limit: chain6 is depth 0 and chain2 is depth 4, so
  // five "EMA(20)" are expected and chain1 is not named.
  for (int i = 1; i <= 6; ++i) add("chain" + std::to_string(i), "ema");
  add("tagged", "ema", {{"__appearance", {{"tag", "  Fast trend "}}}});
  // A tag of spaces counts as no tag, so the series label "EMA(9)" is expected.
  add("blank_tag", "ema", {{"period", 9}, {"__appearance", {{"tag", "   "}}}});
  add("unknown", "zigzag", {{"period", 14}, {"instrument", "SAMPLE:ALPHA"}, {"timeframe", "run"}});
  add("entry", "strategy.long_entry@1");
  add("yield", "world_series");

  wire("price", "ema9", "series");
  wire("price", "ema21", "series");
  wire("price", "ema_default", "series");
  wire("price", "rsi14", "series");
  wire("rsi14", "ema_of_rsi", "series");
  wire("price", "rsi_bare", "series");
  wire("ema9", "cross", "left");
  wire("ema21", "cross", "right");
  wire("rsi14", "oversold", "series");
  wire("rsi14", "odd_operator", "series");
  wire("candles", "four_hours", "candles");
  wire("four_hours", "atr_4h", "candles");
  wire("candles", "atr", "candles");
  wire("ema9", "sum", "left");
  wire("ema21", "sum", "right");
  wire("sum", "sum_of_sums", "left");
  wire("sum", "sum_of_sums", "right");
  wire("price", "difference", "left");
  // A sum on the right of a subtraction needs parentheses, or "Price - EMA(9) + EMA(21)" would
  // read as a different value.
  wire("sum", "difference", "right");
  wire("price", "minus", "series");
  wire("price", "plus_zero", "series");
  for (int i = 1; i < 6; ++i) wire("chain" + std::to_string(i), "chain" + std::to_string(i + 1), "series");
  // The stop source has no series label, which lets a test reach the generic wording for a
  // connected level.
  wire("unknown", "entry", "stop");
  return g;
}

TEST(ConditionLabels, NodeLabelsOfTheExamples) {
  const strategy::GraphDocument graph = examples();
  const KindLabels kinds = {{"official.rsi@1", "RSI"}, {"official.zigzag@1", "Zigzag"}};
  struct Case {
    const char* node;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"price", "Price"},
      {"ema9", "EMA(9)"},
      {"ema_default", "EMA(20)"},
      {"ema_of_rsi", "EMA(9) of RSI(14)"},
      {"rsi_bare", "RSI 3"},
      {"cross", "EMA(9) crosses above EMA(21)"},
      {"oversold", "RSI(14) ≤ 30"},
      {"odd_operator", "official.compare_level@1 30 ne"},
      {"atr_4h", "ATR(14) on 4h"},
      {"atr", "ATR(14)"},
      {"sum_of_sums", "EMA(9) + EMA(21) + EMA(9) + EMA(21)"},
      {"difference", "Price - (EMA(9) + EMA(21))"},
      {"minus", "Price - 2.5"},
      {"plus_zero", "Price + 0"},
      {"hours", "Time from 08:00 to 17:00"},
      {"session", "Time from 09:30 to 16:00 UTC-5"},
      {"chain6", "EMA(20) of EMA(20) of EMA(20) of EMA(20) of EMA(20)"},
      {"tagged", "Fast trend"},
      {"blank_tag", "EMA(9)"},
      {"unknown", "Zigzag 14"},
      {"yield", "US Treasury yield, 10 years"},
      {"nowhere", "nowhere"},
  };
  // Streaming the node id shows which case failed, and EXPECT_EQ lets the remaining cases run.
  for (const Case& c : cases) EXPECT_EQ(node_label(graph, c.node, kinds), c.label) << c.node;
}

TEST(ConditionLabels, ConnectedLevelTextNamesTheLevelOrItsPort) {
  const strategy::GraphDocument graph = examples();
  EXPECT_EQ(connected_level_text(graph, "entry", "stop", {}), " at the connected stop level");
  EXPECT_EQ(connected_level_text(graph, "entry", "target", {}), "");
  strategy::GraphDocument tagged = graph;
  tagged.edges.push_back({"t", "tagged", "value", "entry", "target"});
  // This edge enters the same node on another port; the target text must still come from "tagged",
  // not from "atr".
  tagged.edges.push_back({"s", "atr", "value", "entry", "signal"});
  EXPECT_EQ(connected_level_text(tagged, "entry", "target", {}), " at Fast trend");
}

TEST(ConditionLabels, CatalogKindLabelsComeFromTheCatalog) {
  const KindLabels kinds = catalog_kind_labels();
  EXPECT_EQ(kinds.at("prototype.basic@1"), "Prototype");
  EXPECT_EQ(kinds.at("strategy.long_entry@1"), "Long entry");
  EXPECT_TRUE(kinds.contains("official.rsi@1"));
}

}  // namespace
}  // namespace velmar::editor
