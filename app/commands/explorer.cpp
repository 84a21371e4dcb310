// Explorer, environment and canvas-calculation commands.
#include "app/commands/areas.hpp"
#include "app/states/explorer_state.hpp"
#include "nodes/calculation_preview.hpp"

namespace velmar::app {
namespace {

// A GraphDocument argument; a document that does not read is refused like any other argument.
struct graph_document {
  std::string_view key;
  using value_type = nodes::GraphDocument;
  [[nodiscard]] Result<nodes::GraphDocument> decode(const Args& args) const {
    VELMAR_TRY(const nlohmann::json value, (record{key, "struct GraphDocument"}.decode(args)));
    auto graph = nodes::read_graph_document(value);
    if (!graph) return std::unexpected(args.invalid(key, graph.error().message));
    return std::move(*graph);
  }
};

Answer strategy_calculate(const nodes::GraphDocument& graph, const std::string& node_id) {
  auto series = nodes::calculate_node_preview(graph, node_id);
  if (!series) return std::unexpected(series.error().display());
  return answer_json(nodes::series_to_value(*series));
}

}  // namespace

std::vector<Command> explorer_commands() {
  using enum ThreadClass;
  const state<ExplorerState> explorer;
  const record graph{"graph", "struct GraphDocument"};
  return {
      unavailable("environment_load", task, explorer, text{"id"}),
      unavailable("environment_save", task, explorer, text{"id"}, graph),
      unavailable("explorer_list", task, explorer),
      unavailable("explorer_create", task, explorer, optional_text{"parent"}, text{"kind"}, text{"name"}),
      unavailable("explorer_rename", task, explorer, text{"id"}, text{"name"}),
      unavailable("explorer_move", task, explorer, text{"id"}, optional_text{"parent"}),
      unavailable("explorer_delete", task, explorer, text{"id"}),
      command("strategy_calculate", pool, strategy_calculate, graph_document{"graph"}, text{"nodeId"}),
      unavailable("strategy_validate_connection", pool, graph, record{"edge", "struct GraphEdge"}),
  };
}

}  // namespace velmar::app
