#pragma once
// Loopback TCP sockets over plain POSIX calls: listening, connecting with a
// time limit, and sending without SIGPIPE.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "mcp/internal/unique_fd.hpp"
#include "support/coded_error.hpp"

namespace velmar::mcp::internal {

// Error code of a connection attempt that failed or ran out of time.
inline constexpr std::string_view connect_failed_code = "connect_failed";

using Socket = UniqueFd;

// A socket listening on 127.0.0.1 at a port the system picks.
[[nodiscard]] support::Result<Socket> listen_loopback();

// The port a bound socket received.
[[nodiscard]] support::Result<std::uint16_t> local_port(const Socket& socket);

// A blocking connection to 127.0.0.1:port, attempted for at most `timeout`.
// A refused or late attempt fails with connect_failed_code.
[[nodiscard]] support::Result<Socket> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout);

// Writes every byte; the system's text on failure.
[[nodiscard]] support::Result<void> send_all(const Socket& socket, std::string_view bytes);

}  // namespace velmar::mcp::internal
