/*
 * Checks how a strategy graph is searched for its conditions and rewritten when one condition is
 * taken out. The graphs are built by hand from nodes and edges, and the small helpers flatten
 * results into lists of strings, so one comparison covers content and order. A removal takes the
 * condition's gate out with it and lets the gate's other input take over the gate's outgoing edge.
 * Where no other input exists, the removal has to fail.
 */
#include "runs/ablation_graph.hpp"

#include <gtest/gtest.h>

#include "runs/testing/runs_fixture.hpp"

namespace velmar::runs {
namespace {

using testing::edge;
using testing::node;

// Turns the output parameter of collect_condition_leaves into a return value, starting from an
// empty list on each call.
std::vector<std::string> leaves_of(const strategy::GraphDocument& graph, const std::string& id) {
  std::vector<std::string> leaves;
  collect_condition_leaves(graph, id, leaves);
  return leaves;
}

// Keeps document order, so a comparison also shows that a rewrite left the remaining nodes in
// their places.
std::vector<std::string> node_ids(const strategy::GraphDocument& g) {
  std::vector<std::string> out;
  for (const strategy::GraphNode& n : g.nodes) out.push_back(n.id);
  return out;
}

// Writes an edge as "c.value->and.right", so a changed source, port or position shows up as a
// plain text difference.
std::vector<std::string> edge_texts(const strategy::GraphDocument& g) {
  std::vector<std::string> out;
  for (const strategy::GraphEdge& e : g.edges) out.push_back(e.source + "." + e.source_port + "->" + e.target + "." + e.target_port);
  return out;
}

// AND(a, OR(b, c)) into the Long entry; b also feeds the Long exit on its own.
strategy::GraphDocument nested_graph() {
  return strategy::GraphDocument{1,
                       {node("a", "official.rising@1"), node("b", "official.falling@1"), node("c", "official.rising@1"),
                        node("or", "official.or@1"), node("and", "official.and@1"),
                        node("entry", "strategy.long_entry@1"), node("exit", "strategy.long_exit@1")},
                       // The OR's edges come first in the document; port order decides the walk.
                       {edge("c", "or", "right"), edge("b", "or", "left"), edge("or", "and", "right"),
                        edge("a", "and", "left"), edge("and", "entry", "signal"), edge("b", "exit", "signal")},
                       {}};
}

// The walk takes a gate's left input before its right one: "and" gives a, then "or" gives b and c,
// although c's edge is first in the document.
TEST(AblationGraph, LeavesInPortOrderThroughNestedGates) {
  const strategy::GraphDocument g = nested_graph();
  EXPECT_EQ(leaves_of(g, "and"), (std::vector<std::string>{"a", "b", "c"}));
  // A node that is no gate is its own single leaf, and so is an id that no node in the graph has.
  EXPECT_EQ(leaves_of(g, "b"), (std::vector<std::string>{"b"}));
  EXPECT_EQ(leaves_of(g, "missing"), (std::vector<std::string>{"missing"}));
  // Only b has an edge straight into the exit. The other condition, a, reaches nothing but the
  // entry, and that through the AND, so its list is empty.
  EXPECT_EQ(exit_nodes_fed_by(g, "b"), (std::vector<std::string>{"exit"}));
  EXPECT_EQ(exit_nodes_fed_by(g, "a"), (std::vector<std::string>{}));

  // One condition on both ports: the leaf list names it once, while the edge sources keep one item
  // per edge and so name it twice.
  strategy::GraphDocument twice{1, {node("a", "official.rising@1"), node("and", "official.and@1")},
                      {edge("a", "and", "right"), edge("a", "and", "left")}, {}};
  EXPECT_EQ(leaves_of(twice, "and"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(edge_sources(edges_into_node(twice.edges, "and")), (std::vector<std::string>{"a", "a"}));
}

// Each removal starts from a fresh nested_graph(), so the second case does not build on the first.
TEST(AblationGraph, RemovingALeafReplacesItsGateByTheOtherInput) {
  auto without_b = graph_without_condition(nested_graph(), "b");
  ASSERT_TRUE(without_b);
  // The OR is gone, its outgoing edge starts at c; the Long exit fed by b alone is gone too.
  EXPECT_EQ(node_ids(*without_b), (std::vector<std::string>{"a", "b", "c", "and", "entry"}));
  // Of the six edges three are left. Both edges into the OR and b's edge to the exit go, and
  // "or->and.right" becomes "c.value->and.right" in the same position. Node b itself stays in the
  // document without edges.
  EXPECT_EQ(edge_texts(*without_b),
            (std::vector<std::string>{"c.value->and.right", "a.value->and.left", "and.value->entry.signal"}));

  // Here the outer gate goes: the AND's right input is the OR, so the OR now feeds the entry. The
  // exit keeps its edge, since b is still in use.
  auto without_a = graph_without_condition(nested_graph(), "a");
  ASSERT_TRUE(without_a);
  EXPECT_EQ(edge_texts(*without_a), (std::vector<std::string>{"c.value->or.right", "b.value->or.left",
                                                              "or.value->entry.signal", "b.value->exit.signal"}));
}

// Removal needs a second, different input to put in the gate's place. In the first graph both
// ports come from a itself; in the second the right port has no edge at all. Neither leaves
// anything to connect onward, so no graph is returned.
TEST(AblationGraph, AConditionFeedingBothInputsOfOneGateCannotBeRemoved) {
  strategy::GraphDocument twice{1,
                      {node("a", "official.rising@1"), node("and", "official.and@1"),
                       node("entry", "strategy.long_entry@1")},
                      {edge("a", "and", "left"), edge("a", "and", "right"), edge("and", "entry", "signal")},
                      {}};
  EXPECT_FALSE(graph_without_condition(twice, "a"));
  strategy::GraphDocument half{1, {node("a", "official.rising@1"), node("and", "official.and@1")}, {edge("a", "and", "left")},
                     {}};
  EXPECT_FALSE(graph_without_condition(half, "a"));
}

}  // namespace
}  // namespace velmar::runs
