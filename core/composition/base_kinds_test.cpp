/*
 * Checks the declarations of the base and timeframe kinds without running any operation on data.
 * The first test fixes the order of both tables and indexes them together; the others look at
 * defaults, the price source, the steps of the composites and the timeframe alignments. Two
 * helpers list the kind ids and look a definition up by its id.
 */
#include "composition/base_kinds.hpp"

#include <gtest/gtest.h>

#include "composition/definition_builders.hpp"
#include "composition/registry.hpp"

namespace velmar::composition {
namespace {

std::vector<std::string> kinds_of(const std::vector<Definition>& definitions) {
  std::vector<std::string> out;
  for (const auto& d : definitions) out.push_back(d.kind);
  return out;
}

// Returns a reference into `all`, so the vector has to outlive it. The kind must be present,
// because the end iterator would be dereferenced otherwise.
const Definition& find(const std::vector<Definition>& all, std::string_view kind) {
  return *std::ranges::find(all, kind, &Definition::kind);
}

TEST(BaseKinds, TablesInOrderPassTheRegistryChecks) {
  EXPECT_EQ(kinds_of(base_definitions()),
            (std::vector<std::string>{"math.window@1", "math.window_first@1", "math.window_last@1", "math.subtract@1",
                                      "math.window_mean@1", "official.price_series@1", "official.price_difference@1",
                                      "official.sma@1", "math.positive_part@1", "math.negative_magnitude@1",
                                      "math.wilder_mean@1", "math.rsi_from_averages@1", "official.rsi@1"}));
  EXPECT_EQ(kinds_of(timeframe_definitions()),
            (std::vector<std::string>{"official.to_timeframe@1", "official.back_to_run_timeframe@1"}));
  // Both tables go into one index, which also covers clashes between their ids.
  std::vector<Definition> all = base_definitions();
  for (auto& d : timeframe_definitions()) all.push_back(std::move(d));
  EXPECT_TRUE(index_definitions(all));
}

TEST(BaseKinds, DefaultsOfAPlainKind) {
  // Taken as a copy, because the temporary table is gone at the end of this statement and a
  // reference would dangle.
  const Definition mean = find(base_definitions(), "math.window_mean@1");
  EXPECT_EQ(mean.label, "Arithmetic window mean");
  EXPECT_EQ(mean.category, "operation");
  EXPECT_FALSE(mean.group);
  EXPECT_EQ(mean.inputs, (std::vector<PortContract>{variable_port("window", Shape::windows)}));
  EXPECT_EQ(mean.output, variable_port("value", Shape::series));
  EXPECT_TRUE(mean.params.empty());
  EXPECT_EQ(mean.docs.formula, mean.summary);
  // This default suits windowed kinds; the timeframe kinds replace it with their own text.
  EXPECT_EQ(mean.docs.warmup, "Full trailing windows only. Warmup is explicit in results.");
  EXPECT_EQ(mean.preview, (PreviewSpec{"series", std::nullopt}));
  // The mean above has a preview and this kind has none: its output is windows, not a series.
  EXPECT_FALSE(find(base_definitions(), "math.window@1").preview);
}

TEST(BaseKinds, PriceSeriesDeclaration) {
  const Definition d = find(base_definitions(), "official.price_series@1");
  EXPECT_EQ(d.category, "data");
  EXPECT_TRUE(d.inputs.empty());
  EXPECT_EQ(d.output.unit, UnitRule::price());
  EXPECT_EQ(d.body.primitive()->operation(), Operation::sample_price);
  // "run" must come first, followed by the seven fixed timeframes in ascending order.
  std::vector<ChoiceOption> timeframes = {{"run", "From run"}, {"1m", "1m"}, {"5m", "5m"}, {"15m", "15m"},
                                          {"30m", "30m"},      {"1h", "1h"}, {"4h", "4h"}, {"1d", "1d"}};
  EXPECT_EQ(d.params,
            (std::vector<ParamSpec>{
                {"instrument", "Sample instrument",
                 ChoiceParam{"SAMPLE:ALPHA", {{"SAMPLE:ALPHA", "Sample Alpha"}, {"SAMPLE:BETA", "Sample Beta"}}}},
                {"timeframe", "Timeframe", ChoiceParam{"run", timeframes}}}));
}

TEST(BaseKinds, CompositeBodies) {
  // Held in a variable, since the references and step lists below point into it.
  const auto all = base_definitions();
  const Composition& difference = *find(all, "official.price_difference@1").body.composition();
  EXPECT_EQ(difference.output, "difference");
  ASSERT_EQ(difference.steps.size(), 4u);
  EXPECT_EQ(difference.steps[0].params.at("period").value(), nlohmann::json(2));
  // JSON numbers compare by value, so 2.0 would pass the line above. The period has to be stored
  // as an integer.
  EXPECT_TRUE(difference.steps[0].params.at("period").value().is_number_integer());
  // The sides decide the sign: current minus previous is positive for a rising price, and swapping
  // them would turn gains into losses.
  EXPECT_EQ(difference.steps[3].inputs.at("left"), Source::step("current"));
  EXPECT_EQ(difference.steps[3].inputs.at("right"), Source::step("previous"));

  const Definition& rsi = find(all, "official.rsi@1");
  const Composition& body = *rsi.body.composition();
  std::vector<std::string> steps;
  // Step id and kind are joined so that one comparison covers the names, the order and the
  // definitions used.
  for (const auto& s : body.steps) steps.push_back(s.id + "=" + s.definition);
  EXPECT_EQ(steps, (std::vector<std::string>{"changes=official.price_difference@1", "gains=math.positive_part@1",
                                             "losses=math.negative_magnitude@1", "average_gain=math.wilder_mean@1",
                                             "average_loss=math.wilder_mean@1", "rsi=math.rsi_from_averages@1"}));
  // Step 4 is the average loss, the second of the two steps that take the period.
  EXPECT_EQ(body.steps[4].params.at("period"), Binding::parameter("period"));
  EXPECT_EQ(body.output, "rsi");
  EXPECT_EQ(rsi.group, "Momentum and oscillators");
  EXPECT_EQ(rsi.output.unit, UnitRule::exact(Unit::ratio()));
  EXPECT_EQ(rsi.preview, (PreviewSpec{"series", std::pair{0.0, 100.0}}));
  // Looks for the UTF-8 bytes of the dash in "0–100". The literal is split because a hex escape
  // takes in all hex digits that follow, so "100" would become part of the last byte.
  EXPECT_NE(rsi.summary.find("0\xE2\x80\x93"
                             "100"),
            std::string::npos);

  const Definition& sma = find(all, "official.sma@1");
  EXPECT_EQ(sma.category, "indicator");
  EXPECT_EQ(sma.group, "Moving averages");
  EXPECT_EQ(sma.params, (std::vector<ParamSpec>{period_param_spec()}));
}

TEST(BaseKinds, TimeframeKinds) {
  const auto all = timeframe_definitions();
  const Definition& to = all[0];
  EXPECT_EQ(to.category, "timeframe");
  EXPECT_EQ(to.inputs[0].alignment, "A");
  // Input on A and output on T: the result is not tied to the candles it was made from.
  EXPECT_EQ(to.output.alignment, "T");
  EXPECT_EQ(to.docs.warmup,
            "Only complete candles are produced. A partial first or last candle is left out, never "
            "estimated.");
  EXPECT_EQ(to.params,
            (std::vector<ParamSpec>{{"timeframe", "Timeframe",
                                     ChoiceParam{"1d", same_label_choices({"5m", "15m", "30m", "1h", "4h", "1d"})}}}));
  const Definition& back = all[1];
  EXPECT_EQ(back.output.alignment, "T");
  // The way back has no choice to make, as its target is the run itself.
  EXPECT_TRUE(back.params.empty());
  EXPECT_EQ(back.body.primitive()->operation(), Operation::align_to_run);
  EXPECT_EQ(back.docs.warmup, "Run candles before the first closed higher-timeframe candle have no value.");
}

}  // namespace
}  // namespace velmar::composition
