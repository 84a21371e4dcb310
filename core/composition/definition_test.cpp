/*
 * Pins the JSON text that definitions and their parts serialise to, key by key, so that a renamed,
 * added or dropped key fails here. Values are built with the same builders that declare
 * definitions, turned into JSON by to_value and compared as dumped text. The first test takes the
 * parts one at a time, the second the keys whose presence depends on the definition, and the last
 * a whole composite.
 */
#include "composition/definition.hpp"

#include <gtest/gtest.h>

#include "composition/definition_builders.hpp"

namespace velmar::composition {
namespace {

using nlohmann::json;

// nlohmann::json keeps object keys sorted, so the expected strings list keys alphabetically
// whatever order to_value writes them in. Array order is kept as written, which is why the options
// appear as open, then close.
TEST(DefinitionJson, PartsWriteTheirTaggedForms) {
  struct Case {
    const char* name;
    json value;
    const char* expected;
  };
  // same_label_choices uses each text as both value and label, hence pairs such as ["open","open"]
  // in the expected options.
  ParamSpec choice{"field", "Field", ChoiceParam{"close", same_label_choices({"open", "close"})}};
  std::vector<Case> cases = {
      {"price rule", UnitRule::price().to_value(), R"({"rule":"price"})"},
      {"variable rule", UnitRule::variable("U").to_value(), R"({"rule":"variable","value":"U"})"},
      {"exact rule", UnitRule::exact(Unit::signal()).to_value(), R"({"rule":"exact","value":{"kind":"signal"}})"},
      {"arithmetic add", Primitive(ArithmeticOp::add).to_value(), R"({"arithmetic":"add"})"},
      {"indicator add", Primitive(Operation::add).to_value(), R"("add")"},
      {"and", Primitive(Operation::and_).to_value(), R"("and")"},
      {"candle atr", Primitive(CandleOp::atr).to_value(), R"({"candle":"atr"})"},
      {"time", Primitive(TimeOp::session_high).to_value(), R"({"time":"session_high"})"},
      {"memory", Primitive(MemoryOp::value_when).to_value(), R"({"memory":"value_when"})"},
      {"series preview", PreviewSpec{"series", std::nullopt}.to_value(), R"({"bounds":null,"kind":"series"})"},
      {"condition preview", PreviewSpec{"series", std::pair{0.0, 1.0}}.to_value(),
       R"({"bounds":[0.0,1.0],"kind":"series"})"},
      {"choice param", choice.to_value(),
       R"({"default":"close","id":"field","label":"Field","options":[["open","open"],["close","close"]],"type":"choice"})"},
      {"number param", period_param_spec().to_value(),
       R"({"default":3.0,"id":"period","label":"Period","max":100000.0,"min":1.0,"step":1.0,"type":"number"})"},
      {"literal binding", Binding::literal(14).to_value(), R"({"from":"literal","value":14})"},
      {"parameter binding", Binding::parameter("period").to_value(), R"({"from":"parameter","value":"period"})"},
      {"step source", Source::step("avg").to_value(), R"({"from":"step","id":"avg"})"},
      {"port", variable_port("series", Shape::windows).to_value(),
       R"({"alignment":"A","finite":true,"id":"series","nullable":true,"optional":false,"shape":"windows",)"
       R"("unit":{"rule":"variable","value":"U"}})"},
  };
  // Comparing the dumped text also pins number types: as json values 3 and 3.0 are equal, but they
  // dump as "3" and "3.0".
  for (const auto& c : cases) EXPECT_EQ(c.value.dump(), c.expected) << c.name;
}

TEST(DefinitionJson, PreviewKeyAlwaysPresentGroupOnlyWhenSet) {
  Definition windows = primitive_definition("math.window@1", "Window", {variable_port("series", Shape::series)},
                                            Shape::windows, Body{Primitive(Operation::window)}, "w", "e");
  json plain = windows.to_value();
  // This must come before the lookup below, because operator[] on a non-const json inserts a null
  // for a missing key and would make the null check pass by itself.
  EXPECT_TRUE(plain.contains("preview"));
  EXPECT_TRUE(plain["preview"].is_null());
  // Unlike preview, an unset group is left out rather than written as null.
  EXPECT_FALSE(plain.contains("group"));
  EXPECT_EQ(plain["lifecycle"], "stable");
  windows.group = "Trend";
  EXPECT_EQ(windows.to_value()["group"], "Trend");
}

TEST(DefinitionJson, WholeCompositeDefinition) {
  // The single step w reads the composite's input "series" and its parameter "period", and the
  // body names w as its output. Nothing is resolved against a registry; only the written form
  // matters.
  Definition d =
      primitive_definition("official.pair@1", "Pair", {variable_port("series", Shape::series)}, Shape::series,
                           Body{Composition{{composite_step("w", "math.window@1", {{"series", Source::input("series")}},
                                                            {{"period", Binding::parameter("period")}})},
                                            "w"}},
                           "s", "e");
  // Declares the parameter that the step's "period" binding refers to.
  d.params = {period_param_spec()};
  json expected = json::parse(R"({
    "body": {"output": "w", "steps": [{"definition": "math.window@1", "id": "w",
             "inputs": {"series": {"from": "input", "id": "series"}},
             "params": {"period": {"from": "parameter", "value": "period"}}}], "type": "composition"},
    "category": "operation",
    "docs": {"example": "e", "formula": "s",
             "missing": "Null observations propagate through every affected window. NaN/infinity and overflow are errors. No future observation is consumed.",
             "warmup": "Full trailing windows only. Warmup is explicit in results."},
    "inputs": [{"alignment": "A", "finite": true, "id": "series", "nullable": true, "optional": false,
                "shape": "series", "unit": {"rule": "variable", "value": "U"}}],
    "kind": "official.pair@1", "label": "Pair", "lifecycle": "stable",
    "output": {"alignment": "A", "finite": true, "id": "value", "nullable": true, "optional": false,
               "shape": "series", "unit": {"rule": "variable", "value": "U"}},
    "params": [{"default": 3.0, "id": "period", "label": "Period", "max": 100000.0, "min": 1.0, "step": 1.0,
                "type": "number"}],
    "preview": {"bounds": null, "kind": "series"},
    "summary": "s"})");
  // Parsing and dumping the expected text removes its layout and sorts its keys, so both sides are
  // in the same compact form.
  EXPECT_EQ(d.to_value().dump(), expected.dump());
}

}  // namespace
}  // namespace velmar::composition
