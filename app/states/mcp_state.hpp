#pragma once
// The AI-control state: the endpoint folder, the local bridge while AI control is on, and the
// relay that hands each tool call to the page as "mcp://request" and waits for its mcp_reply.
//   auto mcp = McpState::create(app, outbox);
//   auto status = mcp->set_enabled(true);   // bridge started, endpoint file written
//   mcp->reply(1, true, value);              // the page's answer to call 1
//   mcp->turn_off();                         // waiting calls answered, bridge stopped, file removed
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "app/page_outbox.hpp"
#include "mcp/bridge.hpp"
#include "support/clock.hpp"
#include "support/poisonable_mutex.hpp"

namespace velmar::app {

// How long a relayed call waits for the page; the page gets the same span as its deadline.
struct RelayTimes {
  std::chrono::milliseconds reply_wait{110'000};
};

// The answer of mcp_status and mcp_set_enabled: {"args":["--mcp"],"command":…,"enabled":…}.
struct McpStatus {
  bool enabled = false;
  std::string command;  // the running executable's path; empty when the system cannot tell

  [[nodiscard]] nlohmann::json to_json() const;
};

// The bridge handler: relays tool calls to the page and settles them with the page's replies.
class ToolRelay;

class McpState {
 public:
  static constexpr std::string_view state_name = "McpState";

  // Never fails: a folder that cannot be found stays inside the state as its error text.
  [[nodiscard]] static std::unique_ptr<McpState> create(
      const AppHandle& app, PageOutbox& outbox, RelayTimes times = {},
      std::shared_ptr<const support::Clock> clock = std::make_shared<support::SystemClock>());
  McpState(FolderOrError endpoint_dir, std::shared_ptr<ToolRelay> relay);
  ~McpState();  // turns AI control off
  McpState(const McpState&) = delete;
  McpState& operator=(const McpState&) = delete;

  [[nodiscard]] const FolderOrError& endpoint_dir() const { return endpoint_dir_; }

  [[nodiscard]] McpStatus status();
  // On: starts the bridge and publishes its endpoint file, unless it runs already or another
  // window serves. Off: turn_off(). The status, or the text of why AI control did not start.
  [[nodiscard]] std::expected<McpStatus, std::string> set_enabled(bool enabled);
  // Settles the waiting tool call `id`; an id that nothing waits for is dropped silently.
  void reply(std::uint64_t id, bool ok, const nlohmann::json& value);
  // AI control off: waiting calls answered, the bridge stopped, its endpoint file removed when it
  // still carries this bridge's token. Never fails.
  void turn_off();

 private:
  [[nodiscard]] std::expected<McpStatus, std::string> turn_on();

  FolderOrError endpoint_dir_;
  std::shared_ptr<ToolRelay> relay_;
  // Never held together with the relay's lock over its waiting calls.
  support::PoisonableMutex<std::optional<mcp::BridgeServer>> server_;
};

}  // namespace velmar::app
