#include "mql5/lib/translate.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velmar::mql5 {
namespace {

constexpr std::string_view point_text = "The point size must be a positive number, such as 0.00001.";
constexpr std::string_view empty_text = "There is no code to read.";
constexpr std::string_view size_text = "This file is larger than 2 MB. VELMAR reads one Expert Advisor at a time.";

// "void OnTick() {}" and a comment that fills it to `bytes`.
std::string tick_of_size(std::size_t bytes) {
  std::string s = "void OnTick() {}\n//";
  s.resize(bytes, 'x');
  return s;
}

TEST(RequestRefusal, ChecksThePointThenTheTextThenItsSize) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string source;
    std::optional<double> point;
    std::optional<std::string_view> refusal;
  };
  const std::vector<Case> cases = {
      {"", 0.0, point_text},  // the point is checked before the text
      {"void OnTick() {}", -0.0001, point_text},
      {"void OnTick() {}", inf, point_text},
      {"void OnTick() {}", std::numeric_limits<double>::quiet_NaN(), point_text},
      {"void OnTick() {}", 1000.0000001, point_text},
      {"void OnTick() {}", 1000.0, std::nullopt},
      {"void OnTick() {}", std::numeric_limits<double>::denorm_min(), std::nullopt},
      {"void OnTick() {}", std::nullopt, std::nullopt},
      {" \t\r\n\n  ", std::nullopt, empty_text},
      {"\u3000\u00A0\u2028", 0.01, empty_text},  // Unicode white space
      {std::string(2'000'001, ' '), std::nullopt, empty_text},
      {tick_of_size(2'000'000), std::nullopt, std::nullopt},
      {tick_of_size(2'000'001), std::nullopt, size_text},
      {tick_of_size(2'000'001), -1.0, point_text},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> refusal = request_refusal(c.source, c.point);
    EXPECT_EQ(refusal, c.refusal) << c.source.substr(0, 20) << " point " << c.point.value_or(-7);
    const auto translated = translate_mql5(c.source, c.point);
    if (c.refusal) EXPECT_EQ(translated.error(), *c.refusal);
    else EXPECT_TRUE(translated.has_value()) << translated.error();
  }
}

TEST(TranslateMql5, FilesThatAreNoExpertAdvisorGiveTheirKindAndNoGraph) {
  struct Case {
    std::string source;
    ProgramKind kind;
    std::string headline;
  };
  const std::vector<Case> cases = {
      {"int OnCalculate(const int rates_total, const int prev_calculated, const int begin, const double &price[])\n"
       "{ return rates_total; }\n",
       ProgramKind::indicator,
       "This file is an indicator, not an Expert Advisor. VELMAR reads strategies that place orders from OnTick."},
      {"#include <Trade\\Trade.mqh>\nCTrade trade;\nvoid OnStart() { trade.Buy(0.1); }\n", ProgramKind::script,
       "This file is a script, not an Expert Advisor. VELMAR reads strategies that place orders from OnTick."},
      {"Buy when the price is low, sell when it is high.\n", ProgramKind::unknown,
       "VELMAR found no Expert Advisor in this text. It reads MQL5 code with an OnTick function."},
      {"int OnInit() { return INIT_SUCCEEDED; }\nvoid OnTick() { double x = Close[1]; }\n", ProgramKind::expert,
       "VELMAR found no order in this code, so there is nothing to backtest."},
      {"CTrade trade;\nvoid OnTick() { if (Close[1] < Open[1]) trade.Sell(0.1); }\n", ProgramKind::expert,
       "This Expert Advisor never buys. VELMAR simulates the long side only."},
  };
  for (const Case& c : cases) {
    const auto t = translate_mql5(c.source, std::nullopt);
    ASSERT_TRUE(t.has_value()) << t.error();
    EXPECT_EQ(t->kind, c.kind) << c.source;
    EXPECT_EQ(t->summary.headline, c.headline) << c.source;
    EXPECT_FALSE(t->graph.has_value()) << c.source;
    EXPECT_EQ(t->summary.entry, std::nullopt);
    EXPECT_EQ(t->summary.timeframe, std::nullopt);
  }
}

TEST(TranslateMql5, AnOnTimerThatTradesMakesAnExpertAdvisor) {
  const auto t = translate_mql5("CTrade trade;\nvoid OnTimer() { trade.Buy(0.1); }\n", std::nullopt);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->kind, ProgramKind::expert);
  const auto idle = translate_mql5("double x;\nvoid OnTimer() { x = 1; }\n", std::nullopt);
  EXPECT_EQ(idle->kind, ProgramKind::unknown);
}

TEST(TranslateMql5, CarriesTheDecidedInputsThePointPlacesAndTheRebuiltVariables) {
  const std::string source =
      "input bool UseFilter = true;\r\n"
      "input int Stop = 50;\n"
      "double level;\n"
      "CTrade trade;\n"
      "void OnTick() {\n"
      "  if (Close[1] > Open[1]) level = Close[1];\n"
      "  if (UseFilter) trade.Sell(0.1, _Symbol, 0, Bid + Stop * _Point);\n"
      "}\n";
  const auto t = translate_mql5(source, std::nullopt);
  ASSERT_TRUE(t.has_value()) << t.error();
  // The line of the condition the input decided, counted by line feeds.
  EXPECT_EQ(t->decided_inputs, (std::vector<DecidedInput>{{"UseFilter", "true", 7}}));
  EXPECT_TRUE(t->uses_points);
  EXPECT_EQ(t->rebuilt, (std::vector<std::string>{"level"}));
  EXPECT_FALSE(translate_mql5(source, 0.0001)->decided_inputs.empty());
  EXPECT_TRUE(translate_mql5(source, 0.0001)->uses_points) << "whether or not a point is given";
  EXPECT_FALSE(translate_mql5("void OnTick() {}", 0.0001)->uses_points);
}

}  // namespace
}  // namespace velmar::mql5
