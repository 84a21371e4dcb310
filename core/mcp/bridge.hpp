#pragma once
// The local bridge between the --mcp process and the window: a token-guarded TCP connection on
// 127.0.0.1 carrying one JSON line per request and per reply.
//   auto server = BridgeServer::start(std::make_shared<Relay>(...));  // the window
//   write_endpoint(app_data, server->endpoint());
//   auto client = BridgeClient::connect(*read_endpoint(folder));      // the --mcp process
//   auto value = client->call("list_datasets", nlohmann::json::object());
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp/endpoint.hpp"
#include "support/coded_error.hpp"

namespace velmar::mcp {

// Longest hello and hello answer, line feed included.
inline constexpr std::size_t max_hello_bytes = 4096;
// Longest request and reply line, line feed included.
inline constexpr std::size_t max_line_bytes = 4194304;
// Connections a server serves at once; more are closed unread.
inline constexpr int max_bridge_connections = 8;

struct ServerTimes {
  std::chrono::milliseconds hello{2000};        // from the start of a connection's thread
  std::chrono::milliseconds request{10000};     // for each request line
  std::chrono::milliseconds accept_retry{100};  // pause after a failed accept
};

struct ClientTimes {
  std::chrono::milliseconds connect{2000};
  std::chrono::milliseconds read{130000};  // for each line the client waits for
};

// What the window does with a request: called on connection threads, possibly several at once.
class BridgeHandler {
 public:
  virtual ~BridgeHandler() = default;
  // The tool's value, or an error whose message travels to the AI client unchanged.
  [[nodiscard]] virtual support::Result<nlohmann::json> handle(std::string_view method,
                                                               const nlohmann::json& params) = 0;
};

// The window's side: a listener on 127.0.0.1, an accept thread and up to eight connection threads.
class BridgeServer {
 public:
  // Binds 127.0.0.1 at a port the system picks, makes a fresh token and starts accepting.
  [[nodiscard]] static support::Result<BridgeServer> start(std::shared_ptr<BridgeHandler> handler,
                                                           ServerTimes times = {});

  BridgeServer(BridgeServer&&) noexcept;
  BridgeServer& operator=(BridgeServer&&) noexcept;
  ~BridgeServer();  // stops

  // Stops accepting and closes the listener; connections end at their next line. Repeatable.
  void stop();

  [[nodiscard]] std::uint16_t port() const;
  [[nodiscard]] const std::string& token() const;
  // Connections being served now, stopped or not.
  [[nodiscard]] int live_connections() const;
  // The record to publish: format version 1, port, token, this process's id.
  [[nodiscard]] Endpoint endpoint() const;

 private:
  struct Running;
  explicit BridgeServer(std::unique_ptr<Running> running);
  std::unique_ptr<Running> running_;
};

// The --mcp process's side: one connection whose server proved that it holds the token.
class BridgeClient {
 public:
  // Connects, sends the token with a fresh nonce and checks the server's proof. Fails with the
  // not-running or refused text, or the system's text for a refused socket setting.
  [[nodiscard]] static support::Result<BridgeClient> connect(const Endpoint& endpoint, ClientTimes times = {});

  BridgeClient(BridgeClient&&) noexcept;
  BridgeClient& operator=(BridgeClient&&) noexcept;
  ~BridgeClient();

  // Sends one request and waits for its reply: the reply's result, or the window's failure text,
  // or one of the texts in mcp/texts.hpp.
  [[nodiscard]] support::Result<nlohmann::json> call(std::string_view method, const nlohmann::json& params);

  void close();

 private:
  struct Connection;
  BridgeClient(std::unique_ptr<Connection> connection, ClientTimes times);
  std::unique_ptr<Connection> connection_;
  ClientTimes times_;
  std::uint64_t next_id_ = 1;
};

}  // namespace velmar::mcp
