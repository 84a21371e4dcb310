#pragma once
// The one place the translation creates nodes. Equal requests share the node made first; a new
// node is checked against its kind's definition and the units that flow into its ports, and its
// unit is kept for later checks. At the end the nodes are laid out in columns, read from left to
// right, with the Long entry and Long exit in the last one.
//   GraphBuilder builder(registry, TimeframeArg::chart());
//   StepOutcome<std::string> close = builder.place_node("official.price_series@1", {{"timeframe", "run"}}, {});
//   strategy::GraphDocument graph = std::move(builder).finish();
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "composition/registry.hpp"
#include "composition/unit.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/market_args.hpp"
#include "strategy/graph_document.hpp"
#include "support/json.hpp"

namespace velmar::mql5 {

// A node's params and inputs in the order the translator writes them; inputs are pairs of the
// input port and the source node's id.
using NodeParams = std::vector<std::pair<std::string, support::Json>>;
using NodeInputs = std::vector<std::pair<std::string, std::string>>;

// The currency text of a price whose currency no rule names: the market's quote currency.
inline constexpr std::string_view kQuoteCurrency = "quote";

class GraphBuilder {
 public:
  // `timeframe` is the one the Expert Advisor runs on; the registry must outlive the builder.
  GraphBuilder(const composition::Registry& registry, TimeframeArg timeframe);

  // The id of the node of this kind with these params and inputs: the one made before for an
  // equal request, else a new one once it passed its checks. A refusal leaves the builder as it
  // was.
  [[nodiscard]] StepOutcome<std::string> place_node(std::string_view kind, const NodeParams& params,
                                                    const NodeInputs& inputs);

  // The unit of a node this builder made, or null.
  [[nodiscard]] const composition::Unit* unit_of(const std::string& node) const;

  [[nodiscard]] const TimeframeArg& timeframe() const { return timeframe_; }
  [[nodiscard]] const std::vector<strategy::GraphNode>& nodes() const { return nodes_; }
  [[nodiscard]] const std::vector<strategy::GraphEdge>& edges() const { return edges_; }

  // Every node placed in its column, nodes and edges in creation order, format version 1 and the
  // viewport at 0, 0 with zoom 1.
  [[nodiscard]] strategy::GraphDocument finish() &&;

 private:
  struct CheckedNode {
    support::Json params;
    composition::Unit unit;
  };
  [[nodiscard]] StepOutcome<CheckedNode> check_node(std::string_view kind, const NodeParams& params,
                                                    const NodeInputs& inputs) const;

  std::vector<strategy::GraphNode> nodes_;
  std::vector<strategy::GraphEdge> edges_;
  TimeframeArg timeframe_;
  const composition::Registry* registry_;
  std::unordered_map<std::string, std::string> known_nodes_;  // node key to node id
  std::unordered_map<std::string, composition::Unit> node_units_;
};

// The part with `different` set and the note appended, unless the same text is there already.
[[nodiscard]] TranslatedPart add_difference_note(TranslatedPart part, std::string_view note);

}  // namespace velmar::mql5
