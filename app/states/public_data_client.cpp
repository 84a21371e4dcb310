#include "app/states/public_data_client.hpp"

namespace velmar::app {

std::unique_ptr<PublicDataClient> PublicDataClient::create(const AppHandle& app) {
  auto state = std::make_unique<PublicDataClient>();
  state->folder = below(app.paths.data_dir, "world-data");
  return state;
}

}  // namespace velmar::app
