// BridgeServer: the accept loop and the connection threads.
#include "mcp/bridge.hpp"

#include <openssl/crypto.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "mcp/internal/json_io.hpp"
#include "mcp/internal/line_reader.hpp"
#include "mcp/internal/secrets.hpp"
#include "mcp/internal/socket.hpp"
#include "support/text.hpp"

namespace velmar::mcp {
namespace {

using internal::LineReader;
using internal::UniqueFd;
using nlohmann::json;
using support::Result;

constexpr std::string_view malformed_request = "Malformed bridge request.";

// What the accept thread and every connection thread share; kept alive by each of them.
struct Shared {
  std::string token;
  std::shared_ptr<BridgeHandler> handler;
  ServerTimes times;
  std::atomic<bool> stop{false};
  std::atomic<int> live_connections{0};
};

// A failure reply line. The id comes from a parsed line and the message is made UTF-8, so the
// writer cannot refuse it.
std::string failure_line(const json& id, std::string_view message) {
  return internal::json_line(json{{"error", support::sanitize_utf8(message)}, {"id", id}}).value_or(std::string());
}

// The reply line for one request line.
std::string reply_line(std::string_view line, BridgeHandler& handler) {
  const json request = internal::parse_json(line).value_or(json(nullptr));
  const json* id = internal::member(request, "id");
  const json* method = internal::member(request, "method");
  if (!id || !id->is_number_unsigned() || !method || !method->is_string()) {
    return failure_line(id ? *id : json(nullptr), malformed_request);
  }
  const json* params = internal::member(request, "params");
  const auto result = handler.handle(method->get_ref<const std::string&>(), params ? *params : json(nullptr));
  if (!result) return failure_line(*id, result.error().message);
  const auto success = internal::json_line(json{{"id", *id}, {"result", *result}});
  return success ? *success : failure_line(*id, "VELMAR could not send the tool's result: " + success.error().message);
}

// Reads the hello and answers it with the proof; false when the connection is to end unanswered.
bool confirm_hello(const UniqueFd& connection, LineReader& reader, const Shared& shared) {
  const auto deadline = LineReader::Clock::now() + shared.times.hello;
  const auto line = reader.read_line(max_hello_bytes, deadline, LineReader::LastLine::needs_line_feed);
  if (!line) return false;
  const auto hello = internal::parse_json(line->value_or(""));
  if (!hello) return false;
  const json* token = internal::member(*hello, "token");
  const json* nonce = internal::member(*hello, "nonce");
  if (!token || !token->is_string() || !nonce || !nonce->is_string() || shared.stop) return false;
  if (!internal::same_secret(token->get_ref<const std::string&>(), shared.token)) return false;
  const auto answer = internal::json_line(
      json{{"ok", true}, {"proof", internal::hello_proof(shared.token, nonce->get_ref<const std::string&>())}});
  return answer && internal::send_all(connection, *answer).has_value();
}

void serve_bridge_connection(const UniqueFd& connection, const Shared& shared) {
  LineReader reader(connection.fd());
  if (!confirm_hello(connection, reader, shared)) return;
  for (;;) {
    const auto deadline = LineReader::Clock::now() + shared.times.request;
    const auto line = reader.read_line(max_line_bytes, deadline, LineReader::LastLine::needs_line_feed);
    if (!line || !*line || shared.stop) return;
    if (!internal::send_all(connection, reply_line(**line, *shared.handler))) return;
  }
}

void run_connection(UniqueFd connection, std::shared_ptr<Shared> shared) {
  try {
    serve_bridge_connection(connection, *shared);
  } catch (...) {
    // A handler that throws ends its connection; the client reports it from its side.
  }
  connection.close();
  // Frees this thread's libcrypto state now: freed only at thread exit, it could meet the
  // process's exit-time cleanup of libcrypto in another thread.
  OPENSSL_thread_stop();
  shared->live_connections.fetch_sub(1);
}

void bridge_accept_loop(int listener, std::shared_ptr<Shared> shared) {
  for (;;) {
    UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (shared->stop) return;
    if (!connection.is_open()) {
      std::this_thread::sleep_for(shared->times.accept_retry);
      continue;
    }
    if (shared->live_connections.fetch_add(1) >= max_bridge_connections) {
      shared->live_connections.fetch_sub(1);
      continue;  // closed unread
    }
    try {
      std::thread(run_connection, std::move(connection), shared).detach();
    } catch (const std::system_error&) {
      shared->live_connections.fetch_sub(1);  // the connection closes with the failed thread's arguments
    }
  }
}

}  // namespace

struct BridgeServer::Running {
  UniqueFd listener;
  std::uint16_t port = 0;
  std::shared_ptr<Shared> shared;
  std::thread accept_thread;
};

BridgeServer::BridgeServer(std::unique_ptr<Running> running) : running_(std::move(running)) {}
BridgeServer::BridgeServer(BridgeServer&&) noexcept = default;
BridgeServer& BridgeServer::operator=(BridgeServer&& other) noexcept {
  if (this != &other) {
    stop();
    running_ = std::move(other.running_);
  }
  return *this;
}
BridgeServer::~BridgeServer() { stop(); }

Result<BridgeServer> BridgeServer::start(std::shared_ptr<BridgeHandler> handler, ServerTimes times) {
  auto running = std::make_unique<Running>();
  VELMAR_TRY(running->listener, internal::listen_loopback());
  VELMAR_TRY(running->port, internal::local_port(running->listener));
  running->shared = std::make_shared<Shared>(internal::make_token(), std::move(handler), times);
  try {
    running->accept_thread = std::thread(bridge_accept_loop, running->listener.fd(), running->shared);
  } catch (const std::system_error& error) {
    return support::fail("bridge_thread", error.code().message());
  }
  return BridgeServer(std::move(running));
}

void BridgeServer::stop() {
  if (!running_ || !running_->accept_thread.joinable()) return;
  running_->shared->stop = true;
  // Wakes the accept thread, which then sees the flag.
  ::shutdown(running_->listener.fd(), SHUT_RDWR);
  running_->accept_thread.join();
  running_->listener.close();
}

std::uint16_t BridgeServer::port() const { return running_->port; }

const std::string& BridgeServer::token() const { return running_->shared->token; }

int BridgeServer::live_connections() const { return running_->shared->live_connections; }

Endpoint BridgeServer::endpoint() const {
  return Endpoint{1, running_->port, running_->shared->token, static_cast<std::uint32_t>(::getpid())};
}

}  // namespace velmar::mcp
