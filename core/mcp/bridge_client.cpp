// BridgeClient: one confirmed connection to the window's bridge.
#include "mcp/bridge.hpp"

#include "mcp/internal/json_io.hpp"
#include "mcp/internal/line_reader.hpp"
#include "mcp/internal/secrets.hpp"
#include "mcp/internal/socket.hpp"
#include "mcp/texts.hpp"

namespace velmar::mcp {
namespace {

using internal::LineReader;
using nlohmann::json;
using support::fail;
using support::Result;

std::unexpected<support::CodedError> fail_text(const FailureText& failure) { return fail(failure.code, failure.text); }

}  // namespace

// Groups the socket with its reader because the reader works on the socket's descriptor and may
// already hold bytes past the last line.
struct BridgeClient::Connection {
  explicit Connection(internal::Socket connected) : socket(std::move(connected)), reader(socket.fd()) {}

  // One line within the read time; a last line may lack its line feed.
  Result<std::optional<std::string>> read_line(std::size_t limit, const ClientTimes& times) {
    // The deadline is taken afresh per call, so times.read bounds one line and not the whole
    // connection.
    return reader.read_line(limit, LineReader::Clock::now() + times.read, LineReader::LastLine::may_end_stream);
  }

  // Declared before reader: members are built in this order, and reader's initializer calls
  // socket.fd().
  internal::Socket socket;
  LineReader reader;
};

BridgeClient::BridgeClient(std::unique_ptr<Connection> connection, ClientTimes times)
    : connection_(std::move(connection)), times_(times) {}
BridgeClient::BridgeClient(BridgeClient&&) noexcept = default;
BridgeClient& BridgeClient::operator=(BridgeClient&&) noexcept = default;
// Defined here, where Connection is complete, since unique_ptr needs the full type to delete it.
BridgeClient::~BridgeClient() = default;

Result<BridgeClient> BridgeClient::connect(const Endpoint& endpoint, ClientTimes times) {
  auto socket = internal::connect_loopback(endpoint.port, times.connect);
  // Just this code means that nobody listens; other socket errors keep their own message.
  if (!socket && socket.error().code == internal::connect_failed_code) return fail_text(not_running);
  if (!socket) return fail("mcp_socket", socket.error().message);
  auto connection = std::make_unique<Connection>(std::move(*socket));

  const std::string nonce = internal::make_nonce();
  VELMAR_TRY(const std::string hello, internal::json_line(json{{"nonce", nonce}, {"token", endpoint.token}}));
  if (!internal::send_all(connection->socket, hello)) return fail_text(not_running);

  const auto line = connection->read_line(max_hello_bytes, times);
  // A read error, an ended stream and bad JSON all become nullopt, so the check below refuses them
  // alike.
  const auto answer = line && *line ? internal::parse_json(**line) : std::nullopt;
  const json* ok = answer ? internal::member(*answer, "ok") : nullptr;
  const json* proof = answer ? internal::member(*answer, "proof") : nullptr;
  // The order matters: get<bool> and get_ref throw on another JSON type, so the type checks come
  // first. An ok of 1 is refused.
  if (!ok || !ok->is_boolean() || !ok->get<bool>() || !proof || !proof->is_string() ||
      !internal::same_secret(proof->get_ref<const std::string&>(), internal::hello_proof(endpoint.token, nonce))) {
    return fail_text(connection_refused);
  }
  return BridgeClient(std::move(connection), times);
}

Result<json> BridgeClient::call(std::string_view method, const json& params) {
  // Null after close() and after the client was moved from.
  if (!connection_) return fail_text(not_running);
  // The id is spent even if the call fails. If call 1 times out and call 2 then reads the reply to
  // 1, the ids differ and the result is out_of_order.
  const std::uint64_t id = next_id_++;
  VELMAR_TRY(const std::string request, internal::json_line(json{{"id", id}, {"method", method}, {"params", params}}));
  if (!internal::send_all(connection_->socket, request)) return fail_text(not_running);

  const auto line = connection_->read_line(max_line_bytes, times_);
  // An error here is a timeout, an overlong line or bad UTF-8; an empty optional below is a closed
  // stream.
  if (!line) return fail_text(no_answer);
  if (!*line) return fail_text(not_running);
  const auto reply = internal::parse_json(**line);
  if (!reply) return fail_text(invalid_response);
  const json* reply_id = internal::member(*reply, "id");
  if (!reply_id || !reply_id->is_number_unsigned() || reply_id->get<std::uint64_t>() != id) {
    return fail_text(out_of_order);
  }
  // A non-string error is passed over: {"error":5} without a result yields null.
  if (const json* error = internal::member(*reply, "error"); error && error->is_string()) {
    return fail(window_failure_code, error->get<std::string>());
  }
  const json* result = internal::member(*reply, "result");
  return result ? *result : json(nullptr);
}

void BridgeClient::close() { connection_.reset(); }

}  // namespace velmar::mcp
