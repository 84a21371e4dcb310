#pragma once
// The 42 application commands, area by area.
#include <vector>

#include "app/dispatch/command.hpp"

namespace velmar::app {

[[nodiscard]] std::vector<Command> command_table();

}  // namespace velmar::app
