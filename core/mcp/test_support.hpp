#pragma once
// Helpers shared by the MCP tests: a temporary folder, a recording bridge handler and a raw
// line-level peer on a loopback socket.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/bridge.hpp"
#include "mcp/internal/json_io.hpp"
#include "mcp/internal/line_reader.hpp"
#include "mcp/internal/socket.hpp"

namespace velmar::mcp::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-mcp-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Records every call and answers with a function of method and params.
class RecordingHandler : public BridgeHandler {
 public:
  using Answer = std::function<support::Result<nlohmann::json>(std::string_view, const nlohmann::json&)>;

  explicit RecordingHandler(Answer answer) : answer_(std::move(answer)) {}

  support::Result<nlohmann::json> handle(std::string_view method, const nlohmann::json& params) override {
    {
      std::lock_guard lock(mutex_);
      calls_.emplace_back(std::string(method), params);
    }
    return answer_(method, params);
  }

  [[nodiscard]] std::vector<std::pair<std::string, nlohmann::json>> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  Answer answer_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> calls_;
};

// Waits until the server's connection threads have ended, so that none outlives the test.
inline void wait_until_idle(const BridgeServer& server) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (server.live_connections() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(server.live_connections(), 0);
}

// One side of a loopback connection, driven line by line.
class RawPeer {
 public:
  explicit RawPeer(internal::Socket socket) : socket_(std::move(socket)), reader_(socket_.fd()) {}

  static RawPeer connect(std::uint16_t port) {
    auto socket = internal::connect_loopback(port, std::chrono::seconds(2));
    EXPECT_TRUE(socket.has_value());
    return RawPeer(socket ? std::move(*socket) : internal::Socket());
  }

  bool send(std::string_view bytes) { return internal::send_all(socket_, bytes).has_value(); }

  // The next line, nothing at the end of the stream, or the reader's failure text.
  support::Result<std::optional<std::string>> read_line(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    return reader_.read_line(8 * 1024 * 1024, internal::LineReader::Clock::now() + wait,
                             internal::LineReader::LastLine::may_end_stream);
  }

  // True when the other side closed without sending anything more.
  bool sees_end(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    const auto line = read_line(wait);
    return line && !*line;
  }

  void close() { socket_.close(); }

 private:
  internal::Socket socket_;
  internal::LineReader reader_;
};

}  // namespace velmar::mcp::testing
