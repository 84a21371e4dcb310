/*
 * Pins down the indicator and candle definition tables, so that a changed order, unit, preview
 * range, text or parameter limit fails a test. The tests build the tables afresh and read entries
 * by position where order is part of the contract, or through `find` where only the kind matters.
 * Two tests pass whole tables to `index_definitions`, and one sends single overrides through
 * `resolve_params`. Adding or moving a kind therefore means updating the counts, the positions and
 * the loop bounds together.
 */
#include <gtest/gtest.h>

#include <set>

#include "composition/base_kinds.hpp"
#include "composition/candle_kinds.hpp"
#include "composition/definition_builders.hpp"
#include "composition/indicator_kinds.hpp"
#include "composition/registry.hpp"
#include "composition/resolve_params.hpp"

namespace velmar::composition {
namespace {

using nlohmann::json;

// The strings are copied out, so the result stays valid when the argument is a temporary, as in
// the first test.
std::vector<std::string> kinds_of(const std::vector<Definition>& definitions) {
  std::vector<std::string> kinds;
  for (const auto& d : definitions) kinds.push_back(d.kind);
  return kinds;
}

// The returned reference points into the caller's vector, which must be a named variable that
// outlives it and is not resized meanwhile. A missing kind throws, so the test fails with the kind
// in the message instead of reading a wrong entry.
const Definition& find(const std::vector<Definition>& definitions, std::string_view kind) {
  for (const auto& d : definitions) {
    if (d.kind == kind) return d;
  }
  throw std::runtime_error("missing kind " + std::string(kind));
}

TEST(IndicatorKinds, FiftyKindsInTheirFixedOrder) {
  std::vector<std::string> kinds = kinds_of(indicator_definitions());
  // The size is asserted, not just expected, because the lookups below index up to 49. The set
  // then catches duplicates, which a bare count would miss.
  ASSERT_EQ(kinds.size(), 50u);
  EXPECT_EQ(std::set<std::string>(kinds.begin(), kinds.end()).size(), 50u);
  // Most places are edges of blocks: the eight moving averages fill 17 to 24 and the eleven
  // momentum kinds 25 to 35. A kind inserted in one block shifts the later places, so the failure
  // shows where the order first changed.
  const std::vector<std::pair<std::size_t, std::string>> places = {
      {0, "math.exponential_mean@1"}, {16, "math.window_linreg_slope@1"},
      {17, "official.ema@1"},         {24, "official.kama@1"},
      {25, "official.macd@1"},        {35, "official.stoch_rsi@1"},
      {36, "official.stdev@1"},       {46, "official.historical_volatility@1"},
      {47, "official.shift@1"},       {48, "official.rising@1"},
      {49, "official.falling@1"}};
  for (const auto& [place, kind] : places) EXPECT_EQ(kinds[place], kind) << place;
}

TEST(IndicatorKinds, EveryCompositePassesTheRegistryChecks) {
  // The indicator table references only the base kinds and itself.
  std::vector<Definition> all = base_definitions();
  // The temporary table lives until the loop ends, so its entries can be moved out one by one
  // without copying.
  for (Definition& d : indicator_definitions()) all.push_back(std::move(d));
  auto registry = index_definitions(std::move(all));
  ASSERT_TRUE(registry) << registry.error();
}

TEST(IndicatorKinds, FramesOfTheMathAndIndicatorKinds) {
  std::vector<Definition> all = indicator_definitions();
  std::set<std::string> ratio_math;
  // The bound 17 is where the math kinds end, as fixed by the order test; the first 17 entries
  // carry no group.
  for (std::size_t i = 0; i < 17; ++i) {
    const Definition& d = all[i];
    EXPECT_EQ(d.category, "operation") << d.kind;
    EXPECT_EQ(d.docs.formula, d.summary) << d.kind;
    EXPECT_EQ(d.docs.missing,
              "Any missing observation makes the affected result unknown (null). No future observation is consumed.");
    EXPECT_FALSE(d.group) << d.kind;
    // Collecting the matches and comparing the whole set fails both when a listed kind loses the
    // ratio unit and when another math kind gains it.
    if (d.output.unit == UnitRule::exact(Unit::ratio())) ratio_math.insert(d.kind);
  }
  EXPECT_EQ(ratio_math,
            (std::set<std::string>{"math.divide@1", "math.percent_change@1", "math.balance@1", "math.range_position@1",
                                   "math.log_return@1", "math.annualize_volatility@1"}));
  // Stops before 47 because shift, rising and falling close the table with other categories,
  // checked by name further down.
  for (std::size_t i = 17; i < 47; ++i) {
    const Definition& d = all[i];
    EXPECT_EQ(d.category, "indicator") << d.kind;
    EXPECT_EQ(d.inputs, (std::vector<PortContract>{variable_port("series", Shape::series)})) << d.kind;
    EXPECT_EQ(d.docs.formula, d.summary) << d.kind;
    EXPECT_TRUE(d.group) << d.kind;
  }
  EXPECT_EQ(find(all, "official.cmo@1").preview, (PreviewSpec{"series", std::pair{-100.0, 100.0}}));
  EXPECT_EQ(find(all, "official.stoch_rsi@1").preview, (PreviewSpec{"series", std::pair{0.0, 100.0}}));
  // An oscillator with fixed limits has a preview range, while MACD is measured in the price unit
  // and has no natural bounds, hence the empty range.
  EXPECT_EQ(find(all, "official.macd@1").preview, (PreviewSpec{"series", std::nullopt}));
  EXPECT_EQ(find(all, "official.macd@1").output.unit, UnitRule::variable("U"));
  EXPECT_EQ(find(all, "official.coppock@1").output.unit, UnitRule::exact(Unit::ratio()));
  const Definition& rising = find(all, "official.rising@1");
  EXPECT_EQ(rising.category, "logic");
  EXPECT_EQ(rising.output.unit, UnitRule::exact(Unit::signal()));
  EXPECT_EQ(rising.summary,
            "True when each of the last n values closed higher than the one before it, for n candles in a row.");
  EXPECT_EQ(find(all, "official.falling@1").docs.example, "Prices 3,2,1,1 with n=2 -> null,null,true,false");
  EXPECT_EQ(find(all, "official.shift@1").category, "operation");
}

// Parameter caps that differ between kinds, through parameter resolution.
TEST(IndicatorKinds, ParameterCaps) {
  // Both tables go into one vector so that a case can name a kind from either.
  std::vector<Definition> all = indicator_definitions();
  for (Definition& d : candle_definitions()) all.push_back(std::move(d));
  struct Case {
    const char* kind;
    const char* param;
    json value;
    bool accepted;
  };
  // The cases sit mostly on or just past a limit: a weighted mean takes 1,000 but not 1,001, and
  // the Hull average refuses 1 but takes 2. The value 0.3 has no exact binary form and must still
  // pass, and the integer 1 must be accepted for a parameter whose default is fractional. The
  // timeframe "run" is valid for the candle source.
  const std::vector<Case> cases = {
      {"math.weighted_mean@1", "period", 1'000, true},
      {"math.weighted_mean@1", "period", 1'001, false},
      {"math.exponential_mean@1", "period", 100'000, true},
      {"official.wma@1", "period", 1'001, false},
      {"official.hma@1", "period", 1, false},
      {"official.hma@1", "period", 2, true},
      {"official.stdev@1", "period", 1, false},
      {"official.highest@1", "period", 1, true},
      {"official.bollinger_upper@1", "deviations", 0.15, false},
      {"official.bollinger_upper@1", "deviations", 10.1, false},
      {"official.bollinger_upper@1", "deviations", 0.3, true},
      {"official.cmo@1", "period", 1'001, false},
      {"official.keltner_upper@1", "period", 100'000, true},
      {"official.donchian_upper@1", "period", 1'001, false},
      {"official.parabolic_sar@1", "start", 0.0005, false},
      {"official.parabolic_sar@1", "maximum", 1, true},
      {"official.candles_to_timeframe@1", "timeframe", "1m", false},
      {"official.candles_to_timeframe@1", "timeframe", "4h", true},
      {"official.candles@1", "timeframe", "run", true},
  };
  for (const Case& c : cases) {
    // Only one parameter is overridden, so a refusal can be traced to that value; the check after
    // the loop covers an empty override, which yields the defaults.
    auto resolved = resolve_params(find(all, c.kind).params, {{c.param, c.value}});
    EXPECT_EQ(resolved.has_value(), c.accepted) << c.kind << " " << c.param << " " << c.value.dump();
  }
  auto defaults = resolve_params(find(all, "official.parabolic_sar@1").params, {}).value();
  EXPECT_EQ(defaults, (ParamValues{{"increment", 0.02}, {"maximum", 0.2}, {"start", 0.02}}));
}

TEST(CandleKinds, ThirtyThreeKindsAndTheirFrames) {
  std::vector<Definition> all = candle_definitions();
  std::vector<std::string> kinds = kinds_of(all);
  ASSERT_EQ(kinds.size(), 33u);
  EXPECT_EQ(std::set<std::string>(kinds.begin(), kinds.end()).size(), 33u);
  EXPECT_EQ(kinds.front(), "official.candles@1");
  EXPECT_EQ(kinds[4], "official.supertrend_up@1");
  EXPECT_EQ(kinds.back(), "official.vwma@1");
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].docs.formula, all[i].summary) << kinds[i];
    // The first five candle kinds have no group and are also exempt from the shared category and
    // missing-data text below.
    EXPECT_EQ(all[i].group.has_value(), i >= 5) << kinds[i];
    if (i >= 5) {
      EXPECT_EQ(all[i].category, "indicator") << kinds[i];
      EXPECT_EQ(all[i].docs.missing,
                "A missing candle makes every window that contains it unknown, and averages, running totals and "
                "trailing stops start again after it. Nothing is filled in and no later candle is read.");
    }
  }
  const Definition& source = all[0];
  EXPECT_EQ(source.output.unit, UnitRule::price());
  EXPECT_FALSE(source.preview);
  // `std::get` throws if the parameter is not a choice, so this line also pins its type and its
  // place as second parameter.
  const auto& timeframe = std::get<ChoiceParam>(source.params[1].kind);
  EXPECT_EQ(timeframe.default_value, "run");
  EXPECT_EQ(timeframe.options.front(), (ChoiceOption{"run", "From run"}));
  EXPECT_EQ(timeframe.options.size(), 8u);
  const auto& target = std::get<ChoiceParam>(all[1].params[0].kind);
  EXPECT_EQ(target.default_value, "1d");
  // Neither "run" nor "1m" is a target here, which agrees with the refusal of "1m" in the
  // parameter cases.
  EXPECT_EQ(target.options, same_label_choices({"5m", "15m", "30m", "1h", "4h", "1d"}));
  EXPECT_EQ(all[1].output.alignment, "T");
  EXPECT_EQ(std::get<ChoiceParam>(all[2].params[0].kind).default_value, "high");
  EXPECT_EQ(find(all, "official.williams_r@1").preview, (PreviewSpec{"series", std::pair{-100.0, 0.0}}));
  EXPECT_EQ(find(all, "official.cmf@1").preview, (PreviewSpec{"series", std::pair{-1.0, 1.0}}));
  EXPECT_EQ(find(all, "official.natr@1").preview, (PreviewSpec{"series", std::nullopt}));
  // A ratio unit does not imply a fixed preview range: this kind has the unit but no range.
  EXPECT_EQ(find(all, "official.natr@1").output.unit, UnitRule::exact(Unit::ratio()));
  EXPECT_EQ(find(all, "official.obv@1").output.unit, UnitRule::exact(Unit::quantity()));
  EXPECT_EQ(find(all, "official.keltner_upper@1").params, find(all, "official.keltner_lower@1").params);
  EXPECT_EQ(find(all, "official.supertrend_up@1").output.unit, UnitRule::exact(Unit::signal()));
}

TEST(CandleKinds, PassTheRegistryChecks) {
  // The candle table is indexed alone, without the base kinds that the indicator test adds, so it
  // has to pass on its own entries.
  auto registry = index_definitions(candle_definitions());
  ASSERT_TRUE(registry) << registry.error();
}

}  // namespace
}  // namespace velmar::composition
