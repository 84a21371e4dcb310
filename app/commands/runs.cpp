// The node catalog and the run, replay and report commands.
#include "app/commands/areas.hpp"
#include "app/states/datasets_state.hpp"
#include "app/states/public_data_client.hpp"
#include "editor/node_catalog.hpp"

namespace velmar::app {
namespace {

Answer catalog_get() {
  auto catalog = editor::node_catalog();
  if (!catalog) return std::unexpected(catalog.error().display());
  return answer_json(*catalog);
}

}  // namespace

std::vector<Command> runs_commands() {
  using enum ThreadClass;
  const state<DatasetsState> datasets;
  const state<PublicDataClient> world;
  const record graph{"graph", "struct GraphDocument"};
  const record settings{"settings", "struct BacktestSettings"};
  return {
      command("catalog_get", inline_body, catalog_get),
      unavailable("strategy_run_csv", pool, datasets, world, graph, text{"datasetId"}),
      unavailable("strategy_backtest_csv", pool, datasets, world, graph, text{"datasetId"}, settings,
                  optional_text{"strategyId"}),
      unavailable("strategy_ablation_csv", pool, datasets, world, graph, text{"datasetId"}, settings,
                  optional_text{"strategyId"}),
      unavailable("strategy_signals_csv", pool, datasets, world, text{"signals"}, text{"fileName"}, text{"datasetId"},
                  settings, flag{"ablation"}, optional_text{"strategyId"}),
      unavailable("strategy_run_load", pool, datasets, text{"runId"}),
      unavailable("strategy_trade_replay", pool, datasets, graph, record{"world", "struct WorldInputs"},
                  text{"datasetId"}, u64{"entryBar"}, u64{"exitBar"}, text{"exitReason"}),
      unavailable("report_export", pool, app_handle{}, text{"fileName"}, text{"html"}),
      unavailable("report_reveal", main, app_handle{}, text{"path"}),
  };
}

}  // namespace velmar::app
