/*
 * Builds the whole command table by asking each area for its rows, in the order listed, and moving
 * them to the end of one vector.
 */
#include "app/dispatch/command_table.hpp"

#include "app/commands/areas.hpp"

namespace velmar::app {

std::vector<Command> command_table() {
  std::vector<Command> table;
  for (auto area : {explorer_commands, datasets_commands, runs_commands, market_commands, world_data_commands,
                    mql5_commands, mcp_commands, ai_data_commands, updater_commands}) {
    auto rows = area();
    table.insert(table.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  return table;
}

}  // namespace velmar::app
