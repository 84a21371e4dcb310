#pragma once
// The HTTP layer's view of one accepted connection: first the bytes that the header gate already
// read, then the socket itself. Every wait is bounded by the read or write timeout and, once set,
// by a deadline for the whole exchange.
//   ConnectionStream stream(fd, std::move(received));
//   stream.set_deadline(std::chrono::steady_clock::now() + 5s);   // for a peer without the token
#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>

namespace velmar::app {

class ConnectionStream final : public httplib::Stream {
 public:
  static constexpr std::chrono::seconds read_timeout{5};
  static constexpr std::chrono::seconds write_timeout{5};

  // Owns nothing: the caller closes `fd`.
  ConnectionStream(int fd, std::string received) : fd_(fd), buffer_(std::move(received)) {}

  void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }

  [[nodiscard]] bool is_readable() const override;
  [[nodiscard]] bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  using httplib::Stream::write;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  [[nodiscard]] socket_t socket() const override { return fd_; }

 private:
  // Whether `events` came before the timeout (or the deadline, if sooner).
  [[nodiscard]] bool wait_for(short events, std::chrono::milliseconds timeout) const;
  // False once the peer has closed its side or the connection failed.
  [[nodiscard]] bool peer_is_there() const;

  int fd_;
  std::string buffer_;  // read ahead and not yet handed out, from offset_ on
  std::size_t offset_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace velmar::app
