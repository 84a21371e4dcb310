/*
 * Checks the transitive walk on the registry from build_registry, so the expected list follows the
 * bodies of the official composites and changes when they do.
 */
#include "runs/used_definitions.hpp"

#include <gtest/gtest.h>

#include "composition/official_definitions.hpp"

namespace velmar::runs {
namespace {

TEST(UsedDefinitions, IncludesKindsInsideCompositeBodiesOnce) {
  const composition::Registry registry = composition::build_registry().value();
  // Two steps share the kind official.rsi@1 under different ids, yet it must come out once. The
  // math kinds are not steps here and can only arrive through composite bodies.
  const std::vector<strategy::GraphStep> steps = {{"r", "official.rsi@1", {}, {}}, {"r2", "official.rsi@1", {}, {}},
                                        {"p", "official.price_series@1", {}, {}}};
  auto used = used_definitions(registry, steps);
  ASSERT_TRUE(used) << used.error();
  std::vector<std::string> kinds;
  for (const composition::Definition& d : *used) kinds.push_back(d.kind);
  // official.price_difference@1 is itself composite: its steps' kinds come in too.
  EXPECT_EQ(kinds, (std::vector<std::string>{"math.negative_magnitude@1", "math.positive_part@1",
                                             "math.rsi_from_averages@1", "math.subtract@1", "math.wilder_mean@1",
                                             "math.window@1", "math.window_first@1", "math.window_last@1",
                                             "official.price_difference@1", "official.price_series@1",
                                             "official.rsi@1"}));
  // A kind absent from the registry fails the whole call instead of being left out of the list.
  EXPECT_EQ(used_definitions(registry, {{"x", "official.nope@1", {}, {}}}).error().code, "unknown_definition");
}

}  // namespace
}  // namespace velmar::runs
