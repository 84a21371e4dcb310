// Explorer, environment and canvas-calculation commands.
#include "app/commands/areas.hpp"
#include "app/states/explorer_state.hpp"
#include "editor/calculation_preview.hpp"
#include "editor/connection_check.hpp"

namespace velmar::app {
namespace {

// A graph record argument (a document or one connection); one that does not read is refused like
// any other argument.
template <class T, auto read, const char* expecting>
struct graph_record {
  std::string_view key;
  using value_type = T;
  [[nodiscard]] Result<T> decode(const Args& args) const {
    VELMAR_TRY(const nlohmann::json value, (record{key, expecting}.decode(args)));
    auto decoded = read(value);
    if (!decoded) return std::unexpected(args.invalid(key, decoded.error().message));
    return std::move(*decoded);
  }
};
constexpr char graph_document_struct[] = "struct GraphDocument";
constexpr char graph_edge_struct[] = "struct GraphEdge";
using graph_document = graph_record<strategy::GraphDocument, strategy::read_graph_document, graph_document_struct>;
using graph_edge = graph_record<strategy::GraphEdge, strategy::read_graph_edge, graph_edge_struct>;

Answer strategy_calculate(const strategy::GraphDocument& graph, const std::string& node_id) {
  auto series = editor::calculate_node_preview(graph, node_id);
  if (!series) return std::unexpected(series.error().display());
  return answer_json(editor::series_to_value(*series));
}

Answer strategy_validate_connection(const strategy::GraphDocument& graph, const strategy::GraphEdge& edge) {
  if (auto checked = editor::validate_connection(graph, edge); !checked) return std::unexpected(checked.error().display());
  return answer_null();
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
      command("strategy_validate_connection", pool, strategy_validate_connection, graph_document{"graph"},
              graph_edge{"edge"}),
  };
}

}  // namespace velmar::app
