/*
 * Lets the HTTP layer read and write one socket without blocking past a time limit. Each transfer
 * first waits in wait_for and then uses a non-blocking call. Reads drain buffer_ before touching
 * the socket, so bytes received earlier come out first and in order.
 */
#include "app/host/loopback/connection_stream.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmar::app {
namespace {

// Reads smaller than this fill the buffer first, so that the HTTP layer's byte-by-byte line reads
// and small body reads do not each cost a system call.
constexpr std::size_t refill_bytes = 64u << 10;

// An address family other than IPv4 or IPv6 gives an empty ip and leaves port as it was.
void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

bool ConnectionStream::wait_for(short events, std::chrono::milliseconds timeout) const {
  auto wait = timeout;
  if (deadline_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
    // Rounding up keeps a remainder such as 0.4 ms from becoming a wait of zero. A deadline
    // already past clamps to 0, which only polls.
    wait = std::clamp(left, std::chrono::milliseconds(0), timeout);
  }
  pollfd p{fd_, events, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, static_cast<int>(wait.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// No pending event means the peer is still connected. Otherwise one byte is peeked, which leaves
// it for read; a result of 0 is the peer's orderly close.
bool ConnectionStream::peer_is_there() const {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return true;
  if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  char byte = 0;
  const ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

bool ConnectionStream::is_readable() const { return offset_ < buffer_.size() || wait_for(POLLIN, read_timeout); }

bool ConnectionStream::is_writable() const { return wait_for(POLLOUT, write_timeout) && peer_is_there(); }

// Returns -1 on a timeout or error and 0 when the peer has closed. With an empty buffer, a request
// for 1 byte refills up to 64 KiB and hands out one, while a request for 100 KiB goes straight
// into the caller's memory.
ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (offset_ == buffer_.size() && size < refill_bytes) {
    if (!wait_for(POLLIN, read_timeout)) return -1;
    buffer_.resize(refill_bytes);
    const ssize_t got = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    // Shrinks to what arrived, so a failed receive leaves the buffer empty, not full of zero
    // bytes.
    buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    offset_ = 0;
    if (got <= 0) return got;
  }
  if (offset_ < buffer_.size()) {
    const std::size_t n = std::min(size, buffer_.size() - offset_);
    std::memcpy(ptr, buffer_.data() + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
  }
  if (!wait_for(POLLIN, read_timeout)) return -1;
  return ::recv(fd_, ptr, size, MSG_DONTWAIT);
}

// May send fewer bytes than asked and returns that count. MSG_NOSIGNAL turns a closed peer into an
// error instead of a SIGPIPE that would end the process.
ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (!wait_for(POLLOUT, write_timeout)) return -1;
  return ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, ip, port);
}

}  // namespace velmar::app
