// Explorer, environment and canvas-calculation commands.
#include "app/commands/areas.hpp"
#include "app/states/explorer_state.hpp"

namespace velmar::app {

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
      unavailable("strategy_calculate", pool, graph, text{"nodeId"}),
      unavailable("strategy_validate_connection", pool, graph, record{"edge", "struct GraphEdge"}),
  };
}

}  // namespace velmar::app
