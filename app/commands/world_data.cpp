// The World data command.
#include "app/commands/areas.hpp"
#include "app/states/public_data_client.hpp"
#include "public_data/world_data.hpp"

namespace velmar::app {
namespace {

// The kept, stored or downloaded snapshot as the page's WorldData; the client's texts unchanged.
Answer world_data(bool refresh, PublicDataClient* world) {
  if (!world->client) return std::unexpected(world->client.error());
  const auto now = wall_clock_millis();
  if (!now) return std::unexpected(now.error());
  auto data = (*world->client)->refresh(*world->agent(), refresh, *now);
  if (!data) return std::unexpected(std::move(data).error());
  auto text = public_data::world_data_json(*data);
  if (!text) return std::unexpected(text.error().text());
  return JsonText{std::move(*text)};
}

}  // namespace

std::vector<Command> world_data_commands() {
  using enum ThreadClass;
  return {
      command("world_data", pool, world_data, flag{"refresh"}, state<PublicDataClient>{}),
  };
}

}  // namespace velmar::app
