/*
 * Declares, area by area, the functions that build command rows and return them by value. A row is
 * added in its area's own source, while a new area needs a declaration here.
 */
#pragma once
// The command rows of each area; command_table() joins them.
#include <vector>

#include "app/dispatch/command.hpp"

namespace velmar::app {

[[nodiscard]] std::vector<Command> explorer_commands();
[[nodiscard]] std::vector<Command> datasets_commands();
[[nodiscard]] std::vector<Command> runs_commands();
[[nodiscard]] std::vector<Command> market_commands();
[[nodiscard]] std::vector<Command> world_data_commands();
[[nodiscard]] std::vector<Command> mql5_commands();
[[nodiscard]] std::vector<Command> mcp_commands();
[[nodiscard]] std::vector<Command> ai_data_commands();
[[nodiscard]] std::vector<Command> updater_commands();

}  // namespace velmar::app
