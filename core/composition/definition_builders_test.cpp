/*
 * Checks the defaults set by the definition builders and the values and error messages of the
 * parameter readers. The builder tests compare whole structs where they can, so a changed default
 * in a port or preview fails here. The reader tests cover accepted values, refused values and a
 * missing parameter.
 */
#include "composition/definition_builders.hpp"

#include <gtest/gtest.h>

#include "composition/param_readers.hpp"

namespace velmar::composition {
namespace {

using nlohmann::json;

// One text is passed as the summary and must come back as the documented formula. The second
// definition covers the branch where an output that is not a series gets no preview.
TEST(DefinitionBuilders, PrimitiveDefinitionDefaults) {
  Definition series = primitive_definition("official.abs@1", "Absolute", {variable_port("series", Shape::series)},
                                           Shape::series, Body{Primitive(Operation::abs)}, "|x|", "-2 -> 2");
  EXPECT_EQ(series.preview, (PreviewSpec{"series", std::nullopt}));
  EXPECT_EQ(series.category, "operation");
  EXPECT_EQ(series.docs.formula, "|x|");
  EXPECT_EQ(series.docs.example, "-2 -> 2");
  EXPECT_EQ(series.output, variable_port("value", Shape::series));
  EXPECT_TRUE(series.params.empty());
  EXPECT_FALSE(series.group);
  Definition windows =
      primitive_definition("math.window@1", "Window", {}, Shape::windows, Body{Primitive(Operation::window)}, "w", "e");
  EXPECT_FALSE(windows.preview);
  EXPECT_EQ(windows.output.shape, Shape::windows);
}

TEST(DefinitionBuilders, PortsStepsAndChoices) {
  PortContract port = variable_port("candles", Shape::candles);
  EXPECT_EQ(port, (PortContract{"candles", Shape::candles, UnitRule::variable("U"), "A", true, true, false}));
  // Passes the port "series" twice to pin down that the later source, "b", wins.
  Step step = composite_step("s", "math.window@1", {{"series", Source::input("a")}, {"series", Source::input("b")}},
                             {{"period", Binding::literal(3)}});
  EXPECT_EQ(step.inputs.at("series"), Source::input("b"));
  EXPECT_EQ(step.params.at("period"), Binding::literal(3));
  // The first option keeps its own label, while the others repeat their text as the label.
  std::vector<ChoiceOption> expected = {{"run", "From run"}, {"1m", "1m"}, {"5m", "5m"}};
  EXPECT_EQ(choices_with_first(ChoiceOption{"run", "From run"}, {"1m", "5m"}), expected);
  EXPECT_EQ(same_label_choices({"1m"}), (std::vector<ChoiceOption>{{"1m", "1m"}}));
}

// Two messages are told apart: a number that is fractional or out of range gets the range text,
// while a missing, null or text value gets the required text.
TEST(ParamReaders, Period) {
  const std::string range = "Period must be an integer between 1 and 100,000.";
  const std::string absent = "A positive integral period is required.";
  // Holds the values just outside both ends, 0 and 100,001. The text "14" is refused, so no
  // conversion from text takes place.
  std::vector<std::pair<json, std::string>> refused = {
      {14.5, range}, {0, range}, {-3, range}, {100'001, range}, {"14", absent}, {nullptr, absent},
  };
  EXPECT_EQ(period_param({{"period", 14}}).value(), 14u);
  // A floating-point number is accepted when its value is whole, unlike 14.5 above.
  EXPECT_EQ(period_param({{"period", 14.0}}).value(), 14u);
  EXPECT_EQ(period_param({{"period", 100'000}}).value(), 100'000u);
  // Streams the value into the failure message, since one assertion serves all the cases.
  for (const auto& [value, message] : refused) {
    EXPECT_EQ(period_param({{"period", value}}).error(), CodedError::make("parameter", message)) << value;
  }
  EXPECT_EQ(period_param({}).error().message, absent);
}

// The result is in seconds: 4 hours times 3,600 gives 14,400.
TEST(ParamReaders, Timeframe) {
  EXPECT_EQ(timeframe_param({{"timeframe", "4h"}}).value(), 14400u);
  // The number 3600 is refused because a timeframe has to be given as its text, not as seconds.
  for (const json& value : {json("2h"), json(3600), json("run")}) {
    EXPECT_EQ(timeframe_param({{"timeframe", value}}).error(),
              CodedError::make("parameter", "A supported timeframe is required."));
  }
  EXPECT_EQ(timeframe_param({}).error().message, "A supported timeframe is required.");
}

}  // namespace
}  // namespace velmar::composition
