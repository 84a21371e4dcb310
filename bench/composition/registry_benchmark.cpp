// index_definitions over a full registry of 256 definitions: primitives, and composites that
// reference them.
#include <benchmark/benchmark.h>

#include "composition/definition_builders.hpp"
#include "composition/registry.hpp"

namespace velmar::composition {
namespace {

// Starts with the two primitives the composites refer to by id, then adds numbered definitions,
// alternating primitive and composite, until kMaxDefinitions is reached. At 256 that makes the two
// shared ones plus 127 of each kind, with i running from 0 to 253.
std::vector<Definition> full_registry() {
  std::vector<Definition> definitions;
  Definition window = primitive_definition("math.window@1", "Window", {variable_port("series", Shape::series)},
                                           Shape::windows, Body{Primitive(Operation::window)}, "window", "1 2 3");
  window.params = {period_param_spec()};
  definitions.push_back(window);
  definitions.push_back(primitive_definition("math.window_mean@1", "Mean", {variable_port("window", Shape::windows)},
                                             Shape::series, Body{Primitive(Operation::window_mean)}, "mean", "2"));
  // Each pass adds exactly one definition on either path, so the size ends the loop. i only keeps
  // the ids distinct and picks the kind: 0 gives an Abs, 1 an SMA.
  for (int i = 0; definitions.size() < kMaxDefinitions; ++i) {
    std::string id = "official.kind_" + std::to_string(i) + "@1";
    if (i % 2 == 0) {
      Definition d = primitive_definition(id, "Abs", {variable_port("series", Shape::series)}, Shape::series,
                                          Body{Primitive(Operation::abs)}, "|x|", "-2 -> 2");
      d.params = {period_param_spec(), level_param_spec()};
      definitions.push_back(std::move(d));
      continue;
    }
    // Step w reads the definition's series input and passes its windows to step m. Both steps name
    // their kinds by id, so these ids must match the two definitions pushed first.
    Composition body{{composite_step("w", "math.window@1", {{"series", Source::input("series")}},
                                     {{"period", Binding::parameter("period")}}),
                      composite_step("m", "math.window_mean@1", {{"window", Source::step("w")}}, {})},
                     "m"};
    Definition d = primitive_definition(id, "SMA", {variable_port("series", Shape::series)}, Shape::series,
                                        Body{std::move(body)}, "mean", "1 2 3");
    d.params = {period_param_spec()};
    definitions.push_back(std::move(d));
  }
  return definitions;
}

void BM_IndexDefinitions256(benchmark::State& state) {
  const std::vector<Definition> definitions = full_registry();
  for (auto _ : state) {
    // The definitions are built once, off the clock. The registry dies at the end of each pass, so
    // its release is timed too.
    auto registry = index_definitions(definitions);
    if (!registry) state.SkipWithError(registry.error().display().c_str());
    benchmark::DoNotOptimize(registry);
  }
}
BENCHMARK(BM_IndexDefinitions256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmar::composition
