// The MQL5 translation command.
#include "app/commands/areas.hpp"

namespace velmar::app {

std::vector<Command> mql5_commands() {
  using enum ThreadClass;
  return {
      unavailable("mql5_translate", pool, text{"source"}, optional_number{"point"}),
  };
}

}  // namespace velmar::app
