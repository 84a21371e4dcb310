/*
 * Resolves the folder, the snapshot address and the collector key in that order, and keeps either
 * the finished client or the text of the first failure. A non-empty world_data service setting
 * decides both which address the client gets and whether its agents accept plain http. The clock
 * reading stands apart and touches no state.
 */
#include "app/states/public_data_client.hpp"

#include "build_info.hpp"
#include "support/clock.hpp"
#include "world_data_settings.hpp"

namespace velmar::app {
namespace {

using Client = std::unique_ptr<public_data::PublicDataClient>;

std::expected<Client, std::string> make_client(const AppHandle& app) {
  auto folder = below(app.paths.data_dir, "world-data");
  if (!folder) return std::unexpected(folder.error());
  const bool test_service = !app.services.world_data.empty();
  auto service = public_data::SnapshotService::at(
      test_service ? app.services.world_data + std::string(public_data::kSnapshotPath)
                   : std::string(world_data_settings::snapshot_url));
  if (!service) return std::unexpected(service.error());
  // The key is chosen independently of the address: a test service set without a key of its own
  // runs with the build's key.
  const std::string_view key_hex =
      app.services.world_data_key.empty() ? world_data_settings::collector_key_hex : app.services.world_data_key;
  const auto key = public_data::collector_key_from_hex(key_hex);
  if (!key) return std::unexpected("the World data collector key must be 64 hexadecimal digits");
  return std::make_unique<public_data::PublicDataClient>(std::move(*folder), std::move(*service), *key);
}

}  // namespace

std::unique_ptr<http::Agent> PublicDataClient::agent() const {
  return test_service ? http::http_agent(build_info::user_agent, http::allow_plain_http)
                      : http::http_agent(build_info::user_agent);
}

std::unique_ptr<PublicDataClient> PublicDataClient::create(const AppHandle& app) {
  auto state = std::make_unique<PublicDataClient>();
  state->client = make_client(app);
  // Tests the same field as make_client, so the agents' plain http matches the address chosen
  // there.
  state->test_service = !app.services.world_data.empty();
  return state;
}

std::expected<std::int64_t, std::string> wall_clock_millis() {
  const std::int64_t now = support::SystemClock().now_millis();
  // Zero, the epoch itself, passes; -1 is already refused.
  if (now < 0) return std::unexpected("the system clock is set before 1970-01-01");
  return now;
}

}  // namespace velmar::app
