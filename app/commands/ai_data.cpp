// AI data cutoff commands and the AI's own runs.
#include "app/commands/areas.hpp"
#include "app/states/ai_cutoff_state.hpp"
#include "app/states/datasets_state.hpp"

namespace velmar::app {

std::vector<Command> ai_data_commands() {
  using enum ThreadClass;
  const state<AiCutoffState> cutoff;
  return {
      unavailable("ai_cutoff_get", main, cutoff),
      unavailable("ai_cutoff_set", main, cutoff, optional_text{"cutoff"}, flag{"required"}),
      unavailable("strategy_ai_run", pool, state<DatasetsState>{}, cutoff, record{"graph", "struct GraphDocument"},
                  text{"datasetId"}, record{"settings", "struct BacktestSettings"}, flag{"ablation"},
                  optional_text{"strategyId"}),
  };
}

}  // namespace velmar::app
