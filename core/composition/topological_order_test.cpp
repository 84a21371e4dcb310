/*
 * Checks that ordering is deterministic and that failures are reported by a fixed precedence, on
 * string ids first and then on composite steps. The step cases show how a step input becomes an
 * edge from its source to its consumer, while a series input adds none.
 */
#include "composition/topological_order.hpp"

#include <gtest/gtest.h>

#include "composition/definition_builders.hpp"

namespace velmar::composition {
namespace {

using Ids = std::vector<std::string>;

TEST(TopologicalOrder, SmallestReadyIdFirst) {
  struct Case {
    Ids ids;
    std::vector<Edge> edges;
    Ids expected;
  };
  // Ids compare as unsigned bytes: "B" (66) precedes "a" (97), and 0xC3 follows "z" (122). With c
  // before a, b and c are ready, so b, c, a results. A repeated edge must not leave y blocked.
  std::vector<Case> cases = {
      {{}, {}, {}},
      {{"b", "a", "c"}, {}, {"a", "b", "c"}},
      {{"b", "a", "c"}, {{"c", "a"}}, {"b", "c", "a"}},
      {{"ab", "a", "B"}, {}, {"B", "a", "ab"}},
      {{"\xC3\xA9", "z"}, {}, {"z", "\xC3\xA9"}},
      {{"x", "y"}, {{"x", "y"}, {"x", "y"}}, {"x", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(topological_order(c.ids, c.edges).value(), c.expected);
}

TEST(TopologicalOrder, FailuresInCheckOrder) {
  struct Case {
    Ids ids;
    std::vector<Edge> edges;
    CodedError error;
  };
  auto cycle = CodedError::make("cycle", "Dataflow and definition references must be acyclic.");
  // The first case also has a bad edge, so the duplicate must win. In the last, c is free, yet a
  // cycle elsewhere fails the whole call.
  std::vector<Case> cases = {
      {{"a", "a"}, {{"z", "a"}}, CodedError::make("duplicate_id", "Identifiers must be unique.")},
      {{"a", "b"},
       {{"a", "b"}, {"z", "a"}, {"a", "y"}},
       CodedError::make("missing_reference", "Missing endpoint: z -> a")},
      {{"a"}, {{"a", "q"}}, CodedError::make("missing_reference", "Missing endpoint: a -> q")},
      {{"a"}, {{"a", "a"}}, cycle},
      {{"a", "b", "c"}, {{"a", "b"}, {"b", "a"}}, cycle},
  };
  for (const auto& c : cases) EXPECT_EQ(topological_order(c.ids, c.edges).error(), c.error);
}

TEST(OrderSteps, FollowsStepInputsOnly) {
  std::vector<Step> independent = {
      composite_step("c", "math.window@1", {{"series", Source::input("series")}}, {}),
      composite_step("a", "math.window@1", {{"series", Source::input("series")}}, {}),
  };
  auto sorted = order_steps(independent).value();
  EXPECT_EQ(sorted[0]->id, "a");
  // Pointer equality proves the result refers to the caller's steps, which must therefore outlive
  // it.
  EXPECT_EQ(sorted[1], &independent[0]);

  std::vector<Step> chained = {
      composite_step("a", "official.sub@1", {{"left", Source::step("z")}, {"right", Source::input("series")}}, {}),
      composite_step("z", "math.window@1", {{"series", Source::input("series")}}, {}),
  };
  auto ordered = order_steps(chained).value();
  EXPECT_EQ(ordered[0]->id, "z");
  EXPECT_EQ(ordered[1]->id, "a");

  std::vector<Step> dangling = {composite_step("a", "math.window@1", {{"series", Source::step("gone")}}, {})};
  EXPECT_EQ(order_steps(dangling).error().message, "Missing endpoint: gone -> a");
}

}  // namespace
}  // namespace velmar::composition
