/*
 * Opens TCP sockets on the IPv4 loopback address only, for both the listening and the connecting
 * side. A listener gets a port picked by the system, which local_port then reports. A connection
 * is started non-blocking so that its wait can be limited, and is switched back to blocking before
 * it is handed out, because send_all treats a full send buffer on a non-blocking socket as an
 * error.
 */
#include "mcp/internal/socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velmar::mcp::internal {
namespace {

using support::fail;

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

std::unexpected<support::CodedError> fail_errno(std::string_view code, int error_number) {
  return fail(code, system_text(error_number));
}

support::Result<void> make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  // Clears one flag and keeps the others as they were.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return fail_errno("socket_setting", errno);
  return {};
}

// Waits for a non-blocking connect to finish; 0 on success, else the errno of the failure.
int finish_connect(int fd, std::chrono::milliseconds timeout) {
  pollfd waiting{fd, POLLOUT, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Computed anew on each pass, so signals that interrupt poll do not lengthen the total wait.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded, with
    // 0 for a connection.
    int error_number = 0;
    socklen_t length = sizeof error_number;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error_number, &length) < 0) return errno;
    return error_number;
  }
}

}  // namespace

support::Result<Socket> listen_loopback() {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.is_open()) return fail_errno("socket_bind", errno);
  // Port 0 asks the system for a free port.
  const sockaddr_in address = loopback_address(0);
  if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
      ::listen(socket.fd(), SOMAXCONN) < 0) {
    return fail_errno("socket_bind", errno);
  }
  return socket;
}

support::Result<std::uint16_t> local_port(const Socket& socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) < 0) {
    return fail_errno("socket_address", errno);
  }
  return ntohs(address.sin_port);
}

support::Result<Socket> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.is_open()) return fail_errno(connect_failed_code, errno);
  const sockaddr_in address = loopback_address(port);
  int error_number = 0;
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    // EINPROGRESS is the normal answer of a non-blocking connect; other errors are final.
    error_number = errno == EINPROGRESS ? finish_connect(socket.fd(), timeout) : errno;
  }
  if (error_number != 0) return fail_errno(connect_failed_code, error_number);
  VELMAR_CHECK(make_blocking(socket.fd()));
  return socket;
}

support::Result<void> send_all(const Socket& socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // With MSG_NOSIGNAL a closed peer gives an EPIPE error instead of a SIGPIPE that could end the
    // process.
    const ssize_t sent = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return fail_errno("socket_send", errno);
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

}  // namespace velmar::mcp::internal
