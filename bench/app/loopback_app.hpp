#pragma once
// The application behind a loopback host on a temporary data folder, its host's loop running; a
// call sent to it as the page's browser sends one; and the import spec of the benchmark CSV as the
// page sends it.
//   LoopbackApp app("velmar-import-bench-");
//   const std::string request = app.request("dataset_import", args);   // made before the timing
//   Received answer = app.through_host(request);                         // timed
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/application.hpp"
#include "app/host/loopback/loopback_host.hpp"
#include "support/random.hpp"

namespace velmar::app {

inline const nlohmann::json kBenchImportSpec = {{"symbol", "BTCUSDT"},   {"venue", "UNVERIFIED"},
                                                {"baseCurrency", "BTC"}, {"quoteCurrency", "USDT"},
                                                {"intervalSeconds", 60}, {"timestampFormat", "unix_millis"},
                                                {"source", "User-provided CSV, origin unverified"}};

// One answer as the page's browser receives it: the status and the size of the body.
struct Received {
  int status = -1;
  std::size_t body_bytes = 0;
};

// One request on its own connection, from its first byte sent to the answer's last byte read, the
// answer read in large pieces as a browser reads it.
inline Received exchange(std::uint16_t port, const std::string& request) {
  Received out;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return ::close(fd), out;
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return ::close(fd), out;
    sent += static_cast<std::size_t>(n);
  }
  std::string received;
  std::size_t head = std::string::npos;
  std::size_t length = 0;
  char chunk[256 << 10];
  while (head == std::string::npos || received.size() < head + length) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    received.append(chunk, static_cast<std::size_t>(n));
    if (head != std::string::npos) continue;
    const std::size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos) continue;
    head = end + 4;
    const std::size_t field = received.find("Content-Length: ");
    if (field < end) std::from_chars(received.data() + field + 16, received.data() + end, length);
    received.reserve(head + length);
  }
  ::close(fd);
  if (received.size() < 12 || head == std::string::npos || received.size() != head + length) return out;
  std::from_chars(received.data() + 9, received.data() + 12, out.status);
  out.body_bytes = length;
  return out;
}

class LoopbackApp {
 public:
  explicit LoopbackApp(const std::string& folder_prefix)
      : dir_(std::filesystem::temp_directory_path() / (folder_prefix + support::uuid_v4())),
        app_(AppHandle{AppPaths{dir_ / "data", dir_ / "downloads"}, {}}) {
    host_ = LoopbackHost::start(app_, {.port = 0, .assets = nullptr}).value();
    app_.outbox().attach(host_.get());
    app_.setup();
    loop_ = std::thread([this] { host_->run(); });
  }
  LoopbackApp(const LoopbackApp&) = delete;
  LoopbackApp& operator=(const LoopbackApp&) = delete;
  ~LoopbackApp() {
    host_->quit();
    loop_.join();
    app_.outbox().attach(nullptr);
    std::filesystem::remove_all(dir_);
  }

  [[nodiscard]] Application& app() { return app_; }
  [[nodiscard]] LoopbackHost& host() const { return *host_; }
  [[nodiscard]] std::filesystem::path data_folder() const { return dir_ / "data"; }

  // A call's request as the page sends it.
  [[nodiscard]] std::string request(std::string_view name, const std::string& body) const {
    const std::string authority = "127.0.0.1:" + std::to_string(host_->port());
    return "POST /ipc/" + std::string(name) + " HTTP/1.1\r\nHost: " + authority + "\r\nOrigin: http://" + authority +
           "\r\nX-Velmar-Token: " + host_->token().text() +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  [[nodiscard]] Received through_host(const std::string& request) const { return exchange(host_->port(), request); }

 private:
  std::filesystem::path dir_;
  Application app_;
  std::unique_ptr<LoopbackHost> host_;
  std::thread loop_;
};

}  // namespace velmar::app
