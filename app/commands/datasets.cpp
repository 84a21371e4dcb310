// Dataset store commands.
#include "app/commands/areas.hpp"
#include "app/states/datasets_state.hpp"

namespace velmar::app {

std::vector<Command> datasets_commands() {
  using enum ThreadClass;
  const state<DatasetsState> datasets;
  return {
      unavailable("dataset_list", pool, datasets),
      unavailable("dataset_closes", pool, datasets, text{"datasetId"}),
      unavailable("dataset_import", pool, datasets, text{"csv"}, text{"fileName"}, any_value{"spec"}),
      unavailable("dataset_download_binance", pool, datasets, record{"request", "struct Request"}),
  };
}

}  // namespace velmar::app
