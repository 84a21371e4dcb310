// The window's side of the MCP bridge over a real loopback connection. The first byte picks what
// the input is: the hello line itself, or the request lines after a hello with the right token.
// The handler answers every method with its params, so replies write what requests carried.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fuzz/fuzz_support.hpp"
#include "mcp/bridge.hpp"

using namespace velmar;

namespace {

class EchoHandler : public mcp::BridgeHandler {
 public:
  support::Result<nlohmann::json> handle(std::string_view method, const nlohmann::json& params) override {
    if (method == "fail") return support::fail("fuzz", params.is_string() ? params.get<std::string>() : "failed");
    return params;
  }
};

mcp::BridgeServer& server() {
  static mcp::BridgeServer running =
      mcp::BridgeServer::start(std::make_shared<EchoHandler>(), mcp::ServerTimes{.hello = std::chrono::milliseconds(500),
                                                                                 .request = std::chrono::milliseconds(500)})
          .value();
  return running;
}

// Sends `bytes`, ends the sending side, and reads until the server closes.
void exchange(const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server().port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string bytes(fuzz::text_of(data + 1, size - 1));
  if (data[0] & 1) {
    bytes = R"({"nonce":")" + std::string(64, '0') + R"(","token":")" + server().token() + "\"}\n" + bytes;
  }
  exchange(bytes);
  return 0;
}
