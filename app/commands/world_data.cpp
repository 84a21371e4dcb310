// The World data command.
#include "app/commands/areas.hpp"
#include "app/states/public_data_client.hpp"

namespace velmar::app {

std::vector<Command> world_data_commands() {
  using enum ThreadClass;
  return {
      unavailable("world_data", pool, flag{"refresh"}, state<PublicDataClient>{}),
  };
}

}  // namespace velmar::app
