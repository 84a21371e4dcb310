/*
 * Switches AI control on and off, and carries tool calls from the bridge's connection threads to
 * the page and the answers back. A call stores a promise under a fresh id, emits a request and
 * blocks on the future until the page replies, the wait runs out or control is turned off.
 * McpState keeps the running server behind its own lock and writes the endpoint once the server
 * has started. Turning off goes the other way: the relay closes first, which frees the blocked
 * calls, then the server stops and the endpoint is removed.
 */
#include "app/states/mcp_state.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <map>

#include "app/states/poisoned_lock.hpp"
#include "mcp/endpoint.hpp"
#include "mcp/texts.hpp"
#include "mcp/tools.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

namespace velmar::app {
namespace {

using nlohmann::json;

constexpr std::string_view turned_off_text = "AI control was turned off in VELMAR.";
constexpr std::string_view timed_out_text =
    "VELMAR did not finish the tool in time, so it was cancelled. A step that had already started may still "
    "complete in VELMAR.";
constexpr std::string_view tool_failed_text = "The tool failed.";
constexpr std::string_view other_window_text =
    "AI control is already on in another VELMAR window. Turn it off there first.";

// What a relayed call ends with: the tool's value, or the text the AI client reads.
using RelayResult = std::expected<json, std::string>;

std::unexpected<std::string> failed(std::string_view text) { return std::unexpected(std::string(text)); }

std::string start_error(std::string_view error) { return "AI control could not start: " + std::string(error); }

// Answers an empty string when the link cannot be read. The path may hold arbitrary bytes, so it
// is made valid UTF-8 before it goes into JSON.
std::string running_executable() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : support::sanitize_utf8(path.string());
}

}  // namespace

// Holds the outbox by reference, so the outbox must outlive the relay and any call still running
// in it.
class ToolRelay final : public mcp::BridgeHandler {
 public:
  ToolRelay(PageOutbox& outbox, RelayTimes times, std::shared_ptr<const support::Clock> clock)
      : outbox_(outbox), times_(times), clock_(std::move(clock)) {}

  // On a bridge connection thread, possibly several at once.
  support::Result<json> handle(std::string_view method, const json& params) override {
    RelayResult result = relay_tool_call(method, params);
    if (!result) return support::fail(mcp::window_failure_code, result.error());
    return std::move(*result);
  }

  void accept_calls(bool accept) { accepting_ = accept; }

  // Stops accepting calls and answers every waiting one with the turned-off text.
  void close() {
    // Must come before the drain. Cleared afterwards, it would let a call slip into the emptied
    // map and wait out its full time.
    accepting_ = false;
    // The promises are swapped out so they can be answered without the lock, which each woken call
    // needs again in forget().
    std::map<std::uint64_t, std::promise<RelayResult>> drained;
    {
      auto pending = pending_.lock();
      if (pending.poisoned()) return;
      drained.swap(*pending);
    }
    for (auto& [id, sender] : drained) sender.set_value(failed(turned_off_text));
  }

  // Hands the page's answer to the call `id` if it still waits.
  void settle(std::uint64_t id, RelayResult result) {
    // Whoever removes the entry under the lock is the one to answer it, so a promise is set at
    // most once. A late or repeated reply finds no entry and is dropped.
    std::promise<RelayResult> sender;
    {
      auto pending = pending_.lock();
      if (pending.poisoned()) return;
      const auto waiting = pending->find(id);
      if (waiting == pending->end()) return;
      sender = std::move(waiting->second);
      pending->erase(waiting);
    }
    sender.set_value(std::move(result));
  }

 private:
  RelayResult relay_tool_call(std::string_view method, const json& params) {
    if (!mcp::is_known_tool(method)) return std::unexpected("Unknown tool: " + std::string(method));
    const std::uint64_t id = next_id_.fetch_add(1);
    std::promise<RelayResult> sender;
    // Taken before the promise moves into the map, because afterwards another thread may answer
    // and remove it.
    std::future<RelayResult> answer = sender.get_future();
    {
      auto pending = pending_.lock();
      if (pending.poisoned()) return failed(poisoned_lock_text);
      // Read under the lock that close() drains under: a call is either drained or never sent.
      if (!accepting_) return failed(turned_off_text);
      pending->insert_or_assign(id, std::move(sender));
    }
    // On success this holds only a null placeholder, which await() replaces. On failure there is
    // no wait, but the entry is still removed.
    RelayResult result = emit_request(id, method, params);
    if (result) result = await(id, answer);
    forget(id);
    return result;
  }

  // Null once the request is on its way to the page; otherwise why it could not be written.
  RelayResult emit_request(std::uint64_t id, std::string_view method, const json& params) {
    // An absolute time on the relay's clock: a reading of 5000 with a wait of 30000 gives 35000. A
    // negative reading counts as 0.
    const std::int64_t deadline = std::max<std::int64_t>(clock_->now_millis(), 0) + times_.reply_wait.count();
    auto payload = support::json_to_vec(json{{"id", id}, {"method", method}, {"params", params}, {"deadline", deadline}});
    if (!payload) return std::unexpected(payload.error().text());
    outbox_.emit("mcp://request", std::move(*payload));
    return nullptr;
  }

  RelayResult await(std::uint64_t id, std::future<RelayResult>& answer) {
    if (answer.wait_for(times_.reply_wait) == std::future_status::ready) {
      try {
        return answer.get();
      } catch (const std::future_error&) {
        // The sender went without an answer: the same as no answer in time.
      }
    }
    // Tells the page to give up on the call. A reply that arrives before forget() still settles
    // the promise, but nobody reads it.
    outbox_.emit("mcp://cancel", json{{"id", id}}.dump());
    return failed(timed_out_text);
  }

  // Does nothing when settle() or close() already took the entry; after a timeout it keeps the
  // abandoned promise from staying in the map.
  void forget(std::uint64_t id) {
    auto pending = pending_.lock();
    if (!pending.poisoned()) pending->erase(id);
  }

  PageOutbox& outbox_;
  const RelayTimes times_;
  const std::shared_ptr<const support::Clock> clock_;
  std::atomic<std::uint64_t> next_id_{1};
  // Starts as false, so calls are refused with the turned-off text until turn_on() lets them in.
  std::atomic<bool> accepting_{false};
  // Held only to insert, remove or drain; never while waiting, emitting or sending.
  support::PoisonableMutex<std::map<std::uint64_t, std::promise<RelayResult>>> pending_;
};

json McpStatus::to_json() const {
  return json{{"enabled", enabled}, {"command", command}, {"args", json::array({"--mcp"})}};
}

std::unique_ptr<McpState> McpState::create(const AppHandle& app, PageOutbox& outbox, RelayTimes times,
                                           std::shared_ptr<const support::Clock> clock) {
  return std::make_unique<McpState>(app.paths.data_dir, std::make_shared<ToolRelay>(outbox, times, std::move(clock)));
}

// The folder may be an error instead; it is kept and answered by turn_on(), so construction itself
// does not report it.
McpState::McpState(FolderOrError endpoint_dir, std::shared_ptr<ToolRelay> relay)
    : endpoint_dir_(std::move(endpoint_dir)), relay_(std::move(relay)) {}

McpState::~McpState() { turn_off(); }

McpStatus McpState::status() {
  bool enabled = false;
  {
    auto server = server_.lock();
    // A poisoned lock reads as off.
    enabled = !server.poisoned() && server->has_value();
  }
  return McpStatus{enabled, running_executable()};
}

std::expected<McpStatus, std::string> McpState::set_enabled(bool enabled) {
  if (enabled) return turn_on();
  turn_off();
  return status();
}

std::expected<McpStatus, std::string> McpState::turn_on() {
  if (!endpoint_dir_) return std::unexpected(endpoint_dir_.error());
  {
    // Held across the probe, the start and the write, so that two turn-ons cannot both start.
    auto server = server_.lock();
    if (server.poisoned()) return failed(poisoned_lock_text);
    // When a server is already running, the call changes nothing and answers the current status as
    // a success.
    if (!server->has_value()) {
      if (mcp::another_instance_serves(*endpoint_dir_)) return failed(other_window_text);
      // Set before the start so that a client connecting at once is not refused; both failure
      // paths below take it back.
      relay_->accept_calls(true);
      auto started = mcp::BridgeServer::start(relay_);
      if (!started) {
        relay_->accept_calls(false);
        return std::unexpected(start_error(started.error().message));
      }
      // Only a started server has an endpoint to write. If the write fails, the server is stopped
      // again rather than left running unannounced.
      if (auto written = mcp::write_endpoint(*endpoint_dir_, started->endpoint()); !written) {
        started->stop();
        relay_->accept_calls(false);
        return std::unexpected(start_error(written.error().message));
      }
      server->emplace(std::move(*started));
    }
  }
  // status() locks `server_` itself, so the block above must have released it.
  return status();
}

void McpState::reply(std::uint64_t id, bool ok, const nlohmann::json& value) {
  if (ok) return relay_->settle(id, value);
  // A failure value that is not a string is replaced by the general text, since the AI client
  // reads text.
  relay_->settle(id, failed(value.is_string() ? value.get_ref<const std::string&>() : tool_failed_text));
}

void McpState::turn_off() {
  // Comes first so that connection threads blocked in await() are answered before the server is
  // stopped.
  relay_->close();
  // Moved out under the lock and stopped outside it, so status() is not held up meanwhile. A
  // second turn-off finds nothing here and returns.
  std::optional<mcp::BridgeServer> stopped;
  {
    auto server = server_.lock();
    if (!server.poisoned()) stopped.swap(*server);
  }
  if (!stopped) return;
  stopped->stop();
  if (endpoint_dir_) mcp::remove_endpoint_if_ours(*endpoint_dir_, stopped->token());
}

}  // namespace velmar::app
