/*
 * Checks index_definitions and the Registry it returns on a small set of four definitions: three
 * primitives and one composite, whose steps use two of the others. Helper functions build that set
 * anew for each use, and the main table changes one detail per row and states the exact error
 * expected. The remaining tests cover the listing order, the size limit, the form of kind ids and
 * which error is reported first.
 */
#include "composition/registry.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "composition/definition_builders.hpp"

namespace velmar::composition {
namespace {

Definition window_kind() {
  Definition d = primitive_definition("math.window@1", "Window", {variable_port("series", Shape::series)},
                                      Shape::windows, Body{Primitive(Operation::window)}, "window", "1 2 3");
  d.params = {period_param_spec()};
  return d;
}

Definition mean_kind() {
  return primitive_definition("math.window_mean@1", "Mean", {variable_port("window", Shape::windows)}, Shape::series,
                              Body{Primitive(Operation::window_mean)}, "mean", "2");
}

// The id is open to the caller because the size and id tests need many definitions, or badly named
// ones, around a body that otherwise passes.
Definition abs_kind(std::string id = "official.abs@1") {
  return primitive_definition(std::move(id), "Abs", {variable_port("series", Shape::series)}, Shape::series,
                              Body{Primitive(Operation::abs)}, "|x|", "-2 -> 2");
}

// By default the step's period comes from the composite's own `period` parameter. An empty list
// leaves the period to the default of math.window@1, and other bindings serve the rows that expect
// a refusal.
Step window_step(std::vector<std::pair<std::string, Binding>> params = {{"period", Binding::parameter("period")}}) {
  return composite_step("w", "math.window@1", {{"series", Source::input("series")}}, std::move(params));
}

// Reads the output of step `w` unless a row passes another source, such as a step that does not
// exist or `m` itself, which makes a cycle.
Step mean_step(Source from = Source::step("w")) {
  return composite_step("m", "math.window_mean@1", {{"window", std::move(from)}}, {});
}

// A composite that runs `w` and then `m` and returns the output of `m`. It passes only when
// math.window@1 and math.window_mean@1 are in the same set.
Definition sma_kind() {
  Definition d = primitive_definition("official.sma@1", "SMA", {variable_port("series", Shape::series)}, Shape::series,
                                      Body{Composition{{window_step(), mean_step()}, "m"}}, "mean of period", "1 2 3");
  d.params = {period_param_spec()};
  return d;
}

// The breach rows address these by index, so the order must stay: d[0] is the composite and d[2]
// the plain primitive. It is not the order of the ids, which lets the tests see the sorting.
std::vector<Definition> base_kinds() { return {sma_kind(), window_kind(), abs_kind(), mean_kind()}; }

// std::get throws for a primitive body, so this is used only on the composite at index 0.
Composition& body_of(Definition& d) { return std::get<Composition>(d.body.content); }

TEST(Registry, FilesAndListsInIdOrder) {
  Registry registry = index_definitions(base_kinds()).value();
  std::vector<std::string> kinds;
  for (const auto& d : registry.definitions()) kinds.push_back(d.kind);
  // math.window@1 comes before math.window_mean@1 because '@' sorts before '_' in ASCII.
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"math.window@1", "math.window_mean@1", "official.abs@1", "official.sma@1"}));
  EXPECT_EQ(*registry.get("official.sma@1").value(), sma_kind());
  // The version is part of the key, so asking for @2 does not fall back to the filed @1.
  EXPECT_EQ(registry.get("official.sma@2").error(),
            CodedError::make("unknown_definition", "Unknown pinned definition: official.sma@2"));
}

TEST(Registry, SizeLimit) {
  std::vector<Definition> many;
  for (int i = 0; i < 256; ++i) many.push_back(abs_kind("official.k" + std::to_string(i) + "@1"));
  // Passes a copy, so `many` is still whole and can grow by one below.
  EXPECT_TRUE(index_definitions(many));
  // This 257th definition also has a malformed id, yet the size error is expected: the count is
  // tested before any definition is looked at.
  many.push_back(abs_kind("BAD"));
  EXPECT_EQ(index_definitions(many).error(),
            CodedError::make("size_limit", "The initial registry supports at most 256 official definitions."));
}

TEST(Registry, KindIdRules) {
  // 4294967295 is the largest unsigned 32-bit value and passes as a version, while the refused
  // list below holds the next number up.
  for (const char* ok : {"math.window@1", "official.sma_2@12", "a.b.c@4294967295"}) {
    EXPECT_TRUE(index_definitions({abs_kind(ok)})) << ok;
  }
  // An id without '@' gives an error whose message is the id alone; the malformed ones below get a
  // full sentence.
  EXPECT_EQ(index_definitions({abs_kind("official.sma")}).error(), CodedError::make("version_pin", "official.sma"));
  for (const char* bad :
       {"officialsma@1", "official.Sma@1", "official.sma@0", "official.sma@01", "official.sma@+1", "official.sma@",
        "official.sma@1.0", "official.sma@4294967296", "official@x.sma@1", "official.s-ma@1"}) {
    EXPECT_EQ(
        index_definitions({abs_kind(bad)}).error(),
        CodedError::make("version_pin", std::string(bad) + " needs a permanent namespaced id and positive version."))
        << bad;
  }
}

// Each row breaks one check of one definition in a set that otherwise passes.
struct Breach {
  const char* name;
  std::function<void(std::vector<Definition>&)> apply;  // base_kinds(): sma, window, abs, mean
  // An empty code marks a row that must pass, used for values that stay just inside a rule.
  CodedError error;
};

// The letters in the row names group related checks. Some rows also fix the order between groups:
// a blank output id is not "value" either, which would break the contract check, but the port
// error is expected because that check comes first.
TEST(Registry, EachCheckRefusesItsBreach) {
  const auto ports =
      CodedError::make("definition", "Finite values, named ports and explicit alignment variables are required.");
  const auto contract = CodedError::make("definition", "Invalid contract or documentation: official.abs@1");
  const auto choice = CodedError::make("parameter", "Invalid choice declaration.");
  const auto numeric = CodedError::make("parameter", "Invalid numeric parameter declaration.");
  const auto preview = CodedError::make("definition", "Invalid preview metadata.");
  auto number_param = [](double def, double min, double max, double step) {
    // Captures by copy, since the returned function runs long after the parameters of this helper
    // are gone.
    return [=](std::vector<Definition>& d) { d[2].params = {ParamSpec{"x", "X", NumberParam{def, min, max, step}}}; };
  };
  auto choice_param = [](std::string def, std::vector<ChoiceOption> options) {
    return [=](std::vector<Definition>& d) { d[2].params = {ParamSpec{"c", "C", ChoiceParam{def, options}}}; };
  };
  auto sma_steps = [](std::vector<Step> steps, std::string output = "m") {
    // Replaces the whole body of the composite, so a row lists all the steps it wants, not just
    // the changed one.
    return [=](std::vector<Definition>& d) { body_of(d[0]) = Composition{steps, output}; };
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The two span rows sit on either side of a limit on the number of steps: 99,999 / 0.00000001 is
  // about 1e13 and passes, while a step ten times smaller gives about 1e14 and is refused. The
  // grid starts at the minimum, so with minimum 0 and step 1 a default of 1.5 falls between two
  // allowed values.
  std::vector<Breach> breaches = {
      {"a: no version", [](auto& d) { d[2].kind = "official.abs"; }, CodedError::make("version_pin", "official.abs")},
      {"b: not finite", [](auto& d) { d[2].inputs[0].finite = false; }, ports},
      {"b: blank output id before contract", [](auto& d) { d[2].output.id = "  "; }, ports},
      {"b: blank output alignment", [](auto& d) { d[2].output.alignment = "\t"; }, ports},
      {"c: repeated input", [](auto& d) { d[2].inputs.push_back(d[2].inputs[0]); }, contract},
      {"c: output not value", [](auto& d) { d[2].output.id = "out"; }, contract},
      {"c: empty docs", [](auto& d) { d[2].docs.missing.clear(); }, contract},
      {"c: empty summary", [](auto& d) { d[2].summary.clear(); }, contract},
      {"d: repeated param",
       [](auto& d) {
         // Both entries are valid on their own, so only the repeated id can be refused.
         d[2].params = {period_param_spec(), period_param_spec()};
       },
       CodedError::make("parameter", "Duplicate parameter ids.")},
      {"e: no options", choice_param("a", {}), choice},
      {"e: default not an option", choice_param("z", {{"a", "A"}}), choice},
      {"e: repeated option", choice_param("a", {{"a", "A"}, {"a", "B"}}), choice},
      {"e: step zero", number_param(1, 0, 2, 0), numeric},
      {"e: infinite max", number_param(1, 0, inf, 1), numeric},
      {"e: min above max", number_param(1, 2, 0, 1), numeric},
      {"e: default outside", number_param(3, 0, 2, 1), numeric},
      {"e: span just under the limit", number_param(1, 1, 100'000, 0.00000001), CodedError{}},
      {"e: span over the limit", number_param(1, 1, 100'000, 0.000000001), numeric},
      {"f: preview kind", [](auto& d) { d[2].preview->kind = "bars"; }, preview},
      {"f: preview bounds",
       [](auto& d) {
         // Equal bounds leave no range between them, so they are refused even though both are
         // finite.
         d[2].preview->bounds = std::pair{1.0, 1.0};
       },
       preview},
      {"f: condition bounds",
       [](auto& d) {
         d[2].preview->bounds = std::pair{0.0, 1.0};
       },
       CodedError{}},
      {"g: default off grid", number_param(1.5, 0, 2, 1),
       CodedError::make("parameter", "x must be between 0 and 2, step 1.")},
      {"h: primitive ports", [](auto& d) { d[2].inputs[0].id = "left"; },
       CodedError::make("implementation_contract",
                        "official.abs@1 does not match its primitive implementation ports.")},
      {"h: primitive output shape",
       [](auto& d) {
         d[2].output.shape = Shape::windows;
         // The preview goes too, so that the changed output shape is what gets refused.
         d[2].preview.reset();
       },
       CodedError::make("implementation_contract",
                        "official.abs@1 does not match its primitive implementation ports.")},
      {"h: no output step", sma_steps({window_step(), mean_step()}, "x"),
       CodedError::make("missing_reference", "Composition needs an existing output step.")},
      {"h: empty composition", sma_steps({}, "m"),
       CodedError::make("missing_reference", "Composition needs an existing output step.")},
      {"h: unknown step definition", [](auto& d) { body_of(d[0]).steps[1].definition = "official.sma@9"; },
       CodedError::make("unknown_definition", "Unknown pinned definition: official.sma@9")},
      {"h: unbound port", [](auto& d) { body_of(d[0]).steps[1].inputs.clear(); },
       CodedError::make("missing_input", "official.sma@1.m has incomplete or unknown ports.")},
      {"h: extra port", [](auto& d) { body_of(d[0]).steps[1].inputs.emplace("other", Source::input("series")); },
       CodedError::make("missing_input", "official.sma@1.m has incomplete or unknown ports.")},
      {"h: default period applies", sma_steps({window_step({}), mean_step()}), CodedError{}},
      {"h: unknown composite param", sma_steps({window_step({{"period", Binding::parameter("length")}}), mean_step()}),
       CodedError::make("parameter", "length")},
      {"h: unknown step param", sma_steps({window_step({{"length", Binding::literal(3)}}), mean_step()}),
       CodedError::make("parameter", "Unknown parameter: length")},
      {"h: step value refused", sma_steps({window_step({{"period", Binding::literal(0)}}), mean_step()}),
       CodedError::make("parameter", "period must be between 1 and 100000, step 1.")},
      {"h: unknown composite input", sma_steps({window_step(), mean_step(Source::input("prices"))}),
       CodedError::make("missing_input", "prices")},
      {"h: step edge from unknown step", sma_steps({window_step(), mean_step(Source::step("q"))}),
       CodedError::make("missing_reference", "Missing endpoint: q -> m")},
      {"h: repeated step id", [](auto& d) { body_of(d[0]).steps.push_back(body_of(d[0]).steps[0]); },
       CodedError::make("duplicate_id", "Identifiers must be unique.")},
      {"h: step cycle", sma_steps({window_step(), mean_step(Source::step("m"))}),
       CodedError::make("cycle", "Dataflow and definition references must be acyclic.")},
      {"repeated kind, later filed", [](auto& d) { d.push_back(abs_kind()); },
       CodedError::make("duplicate_id", "Identifiers must be unique.")},
      {"repeated kind, later checked",
       [](auto& d) {
         // The copy replaces the original in the index, so its empty summary is what gets checked.
         // The contract error wins over the duplicate one because definitions are checked before
         // the ids are ordered.
         d.push_back(abs_kind());
         d.back().summary.clear();
       },
       contract},
      {"self reference",
       [](auto& d) {
         // The step names the very definition that contains it. The lookup finds it, so the
         // reference is not missing, and the cycle error comes from ordering the references
         // between definitions.
         body_of(d[0]).steps[0] = composite_step("w", "official.sma@1", {{"series", Source::input("series")}}, {});
       },
       CodedError::make("cycle", "Dataflow and definition references must be acyclic.")},
  };
  for (const auto& breach : breaches) {
    // Built anew for each row, because the breach edits the set in place and the call below
    // consumes it.
    std::vector<Definition> definitions = base_kinds();
    breach.apply(definitions);
    auto result = index_definitions(std::move(definitions));
    if (breach.error.code.empty()) {
      EXPECT_TRUE(result) << breach.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result) << breach.name;
      EXPECT_EQ(result.error(), breach.error) << breach.name;
    }
  }
}

// The composite is first in the vector, but math.window@1 has the lower id, so its error is the
// one returned although both definitions are broken.
TEST(Registry, DefinitionsAreCheckedInIdOrder) {
  std::vector<Definition> definitions = base_kinds();
  definitions[0].summary.clear();       // official.sma@1
  definitions[1].docs.example.clear();  // math.window@1
  EXPECT_EQ(index_definitions(std::move(definitions)).error(),
            CodedError::make("definition", "Invalid contract or documentation: math.window@1"));
}

}  // namespace
}  // namespace velmar::composition
