#pragma once
// The AI-control state: the endpoint folder, the AI tool calls waiting for the page and the
// local bridge. AI control starts off and no bridge runs until the page turns it on.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/app_handle.hpp"

namespace velmar::app {

class McpState {
 public:
  static constexpr std::string_view state_name = "McpState";

  // Never fails: a folder that cannot be found stays inside the state as its error text.
  [[nodiscard]] static std::unique_ptr<McpState> create(const AppHandle& app);

  [[nodiscard]] const FolderOrError& endpoint_dir() const { return endpoint_dir_; }

  // Settles the waiting tool call `id`; an id that nothing waits for is dropped silently.
  void reply(std::uint64_t id, bool ok, const nlohmann::json& value);
  // AI control off: waiting calls answered, the bridge stopped, its endpoint file removed.
  void turn_off();

 private:
  FolderOrError endpoint_dir_;
  std::mutex mutex_;
};

}  // namespace velmar::app
