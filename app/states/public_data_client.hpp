#pragma once
// The World data state: the process's one World data client, over the folder "world-data", the
// snapshot URL and the collector key of the build (or of a test service); nothing is read or asked
// at start-up.
//   auto state = PublicDataClient::create(app);
//   if (!state->client) return reject(state->client.error());      // no data folder
//   auto data = (*state->client)->refresh(*state->agent(), true, now);
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "http/http_agent.hpp"
#include "public_data/public_data_client.hpp"

namespace velmar::app {

struct PublicDataClient {
  static constexpr std::string_view state_name = "PublicDataClient";
  // The client, or the text of the error met at start-up.
  std::expected<std::unique_ptr<public_data::PublicDataClient>, std::string> client;
  // The client asks a loopback fake: its agent accepts plain http.
  bool test_service = false;

  // A new agent for one refresh, with the user agent "VELMAR/0.16.2".
  [[nodiscard]] std::unique_ptr<http::Agent> agent() const;

  // Never fails: a folder that cannot be found stays inside the state as its error text.
  [[nodiscard]] static std::unique_ptr<PublicDataClient> create(const AppHandle& app);
};

// The wall clock in Unix milliseconds, or the text for a clock set before 1970.
[[nodiscard]] std::expected<std::int64_t, std::string> wall_clock_millis();

}  // namespace velmar::app
