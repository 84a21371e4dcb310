#include "strategy/world_placement.hpp"

#include <gtest/gtest.h>

#include "composition/official_definitions.hpp"

namespace velmar::strategy {
namespace {

using composition::WorldPoint;
using support::Json;

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::string_view kTen = "treasury.par.10y";
constexpr std::string_view kTitle = "US Treasury yield, 10 years";

GraphStep world_step(std::string id, Json series) {
  composition::ParamValues params;
  if (!series.is_null()) params.emplace("series", std::move(series));
  return GraphStep{std::move(id), std::string(kWorldSeriesKind), {}, std::move(params)};
}

WorldSeriesInput ten_year(std::vector<WorldPoint> points, std::int64_t known_until = 100 * kDay) {
  return {std::string(kTen), std::string(kTitle), "Percent a year, par yield", false, "Treasury", "Public domain",
          known_until, std::move(points), std::nullopt};
}

WorldInputs inputs(std::vector<WorldSeriesInput> series) { return {"snapshot source", "abc", 42, std::move(series)}; }

std::vector<std::int64_t> hourly(std::int64_t first, int count) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < count; ++i) out.push_back(first + i * kHour);
  return out;
}

TEST(WorldPlacement, GraphWithoutWorldNodes) {
  GraphDocument graph{1, {{"p", "official.price_series@1", 0, 0, Json::object()}}, {}, {}};
  EXPECT_TRUE(world_series_ids(graph).empty());
  const std::vector<GraphStep> steps = {{"p", "official.price_series@1", {}, {}}};
  auto placed = place_world_series(steps, nullptr, {}, kHour);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(placed->world_data.is_null());
  EXPECT_TRUE(placed->series.empty());
}

TEST(WorldPlacement, IdsAreSortedOnceAndSkipBadParams) {
  auto node = [](std::string id, Json params) {
    return GraphNode{std::move(id), std::string(kWorldSeriesKind), 0, 0, std::move(params)};
  };
  GraphDocument graph{1,
                      {node("a", {{"series", "treasury.par.2y"}}), node("b", Json::object()),
                       node("c", {{"series", "nope"}}), node("d", {{"series", "treasury.par.2y"}, {"__appearance", 1}})},
                      {},
                      {}};
  EXPECT_EQ(world_series_ids(graph), (std::vector<std::string>{"treasury.par.10y", "treasury.par.2y"}));
}

TEST(WorldPlacement, SectionHoldsEachSeriesOnceWithItsRuleAndCutPoints) {
  // Points on days 1..6; candles close from day 3 01:00 to day 5 00:00. Known at day D + 36 h.
  std::vector<WorldPoint> points;
  for (int d = 1; d <= 6; ++d) points.push_back({d * kDay, double(d)});
  const auto times = hourly(3 * kDay, 48);
  const std::vector<GraphStep> steps = {world_step("w1", std::string(kTen)), world_step("w2", std::string(kTen))};
  const WorldInputs given = inputs({ten_year(points)});
  auto placed = place_world_series(steps, &given, times, kHour);
  ASSERT_TRUE(placed) << placed.error();
  const Json& section = placed->world_data;
  EXPECT_EQ(section["source"], "snapshot source");
  EXPECT_EQ(section["generatedAt"], 42);
  ASSERT_EQ(section["series"].size(), 1u);
  const Json& series = section["series"][0];
  // At the first close (day 3 01:00) day 1 is in force; by the last close (day 5) day 3 is known.
  EXPECT_EQ(series["points"], Json::parse("[[86400000,1.0],[172800000,2.0],[259200000,3.0]]"));
  EXPECT_EQ(series["rule"],
            "The US Treasury publishes each day's yields after the US close. VELMAR uses a day's value from 12:00 UTC "
            "the next day.");
  EXPECT_EQ(placed->series.at(std::string(kTen)).points.size(), 6u);

  // knownUntil before the last close cuts the section at the last point known by then.
  const WorldInputs cut = inputs({ten_year(points, 3 * kDay + 2 * kHour)});
  EXPECT_EQ(place_world_series(steps, &cut, times, kHour)->world_data["series"][0]["points"].size(), 1u);
  // No point known at the first close: the section starts with the first point.
  const auto early = hourly(0, 24 * 3);
  EXPECT_EQ(place_world_series(steps, &given, early, kHour)->world_data["series"][0]["points"][0][0], kDay);
}

TEST(WorldPlacement, Refusals) {
  const auto times = hourly(10 * kDay, 4);
  const std::vector<GraphStep> steps = {world_step("w1", std::string(kTen))};
  WorldSeriesInput revised = ten_year({});
  revised.revises = true;
  revised.unit = "Other";
  WorldSeriesInput other_unit = ten_year({});
  other_unit.unit = "Basis points";
  WorldSeriesInput off_midnight = ten_year({{kDay + 1, 1.0}});
  struct Case {
    std::optional<WorldInputs> world;
    std::vector<std::int64_t> times;
    std::vector<GraphStep> steps;
    support::CodedError error;
  };
  const Case cases[] = {
      {std::nullopt, times, steps,
       {"world_data_unavailable",
        "This strategy reads World data, and there is none on this PC yet. Open World data in Market once to "
        "download it, then run again."}},
      {inputs({ten_year({})}), {}, steps, {"world_data", "A run needs candles to place World data on."}},
      {inputs({}), times, steps,
       {"world_data",
        "The World data saved on this PC has no US Treasury yield, 10 years. Refresh World data in Market and run "
        "again."}},
      {inputs({revised}), times, steps,
       {"world_data",
        "US Treasury yield, 10 years is now revised by its source, so a backtest cannot read it without looking "
        "ahead."}},
      {inputs({other_unit}), times, steps,
       {"world_data",
        "US Treasury yield, 10 years is now in Basis points instead of Percent a year, par yield. Update VELMAR to "
        "read it."}},
      {inputs({off_midnight}), times, steps,
       {"world_data",
        "US Treasury yield, 10 years has an observation that is not a finite value dated at midnight UTC."}},
  };
  for (const Case& c : cases) {
    auto r = place_world_series(c.steps, c.world ? &*c.world : nullptr, c.times, kHour);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  auto unresolved = place_world_series({world_step("w2", "nope")}, nullptr, times, kHour);
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error().code, "parameter");
  EXPECT_TRUE(unresolved.error().message.starts_with("w2: ")) << unresolved.error();
}

TEST(WorldPlacement, BindingFollowsThePublicationDelay) {
  // A point of day 1 is usable from day 2 12:00: a one-minute candle closing at 11:59 misses it.
  const std::int64_t known = kDay + 129'600'000;
  composition::MarketContext market{"BTCUSDT", "X", "USDT", "UTC", "c", "s", 60};
  const composition::Alignment axis(market, {known - 120'000, known - 60'000});
  const composition::Series close{composition::Unit::price("USDT"), axis, composition::Observations({1.0, 1.0}), 0};
  const WorldInputs given = inputs({ten_year({{kDay, 4.5}})});
  const std::vector<GraphStep> steps = {world_step("w1", std::string(kTen))};
  auto placement = place_world_series(steps, &given, axis.timestamps(), 60'000);
  ASSERT_TRUE(placement);
  auto bound = bind_world_series_nodes(steps, *placement, close);
  ASSERT_TRUE(bound) << bound.error();
  const composition::Series& s = *bound->at("w1").series();
  EXPECT_EQ(s.unit, composition::Unit::measure("Percent a year, par yield"));
  EXPECT_EQ(s.values, composition::Observations::from({std::nullopt, 4.5}));
  EXPECT_EQ(s.warmup, 1u);
}

TEST(WorldPlacement, NodeBindingRules) {
  auto registry = composition::build_registry();
  ASSERT_TRUE(registry);
  const composition::Definition& definition = **registry->get(kWorldSeriesKind);
  const composition::Alignment axis;
  GraphStep wired = world_step("w1", std::string(kTen));
  wired.inputs.emplace("source", "other");
  EXPECT_EQ(bind_world_source_node(wired, definition, {}, axis).value(), std::nullopt);
  auto missing = bind_world_source_node(world_step("w2", std::string(kTen)), definition, {}, axis);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), support::CodedError::make("world_data", "w2: US Treasury yield, 10 years was not read for this run."));
}

}  // namespace
}  // namespace velmar::strategy
