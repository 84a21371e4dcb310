#pragma once
// The loopback page host, for tests and development only: the dispatcher and the page's files on
// 127.0.0.1. Calls are `POST /ipc/<command>` with the JSON arguments as body and the header
// `X-Velmar-Token`, answered 200 with the JSON value or 400 with the rejection as a JSON string;
// `GET /ipc/events?token=…` is one ordered Server-Sent Events stream of events and channel
// messages. Requests without the token, or with a foreign Host or Origin, are refused with 403,
// and a method the address does not take with 405. A connection's request headers must arrive
// within a deadline (5 s), and until they have it holds no worker; a connection that has not shown
// the token keeps that deadline for its whole exchange. Every connection serves one request.
// A call's body has a Content-Length (or is chunked) and is at most 256 MiB; every refusal
// carries its text as a JSON string.
//   auto host = LoopbackHost::start(app, {.port = 0, .assets = nullptr});
//   std::puts((*host)->url().c_str());  // http://127.0.0.1:PORT/?token=TOKEN
//   (*host)->run();
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/application.hpp"
#include "app/host/asset_source.hpp"
#include "app/host/host.hpp"
#include "app/host/loopback/event_stream.hpp"
#include "app/host/loopback/header_gate.hpp"
#include "app/host/loopback/page_token.hpp"

namespace velmar::app {

class LoopbackHost final : public Host {
 public:
  struct Options {
    std::uint16_t port = 0;  // 0: any free port
    std::shared_ptr<const AssetSource> assets;  // null: no page, only the IPC routes
    // How long a connection may take to send its request headers.
    std::chrono::milliseconds header_deadline = std::chrono::seconds(5);
  };

  // Binds and starts serving; calls reach the application once run() pumps the main thread.
  [[nodiscard]] static std::expected<std::unique_ptr<LoopbackHost>, std::string> start(Application& app,
                                                                                       Options options);
  ~LoopbackHost() override;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] const PageToken& token() const { return token_; }
  [[nodiscard]] std::string url() const;
  // Event streams open now: at most 64, each holding a connection worker of its own.
  [[nodiscard]] std::size_t open_event_streams();
  // Connections whose request headers have not all arrived yet.
  [[nodiscard]] std::size_t connections_waiting_for_headers() { return gate_->waiting(); }

  void deliver(const PageMessage& message) override;
  // The page in the browser stands for window "main"; window requests have nothing to change.
  [[nodiscard]] bool has_window(std::string_view label) const override { return label == main_window_label; }
  bool restore(std::string_view label) override { return has_window(label); }
  bool show(std::string_view label) override { return has_window(label); }
  bool focus(std::string_view label) override { return has_window(label); }
  void run() override;
  void quit() override;

 private:
  class GatedServer;
  class ConnectionWorkers;
  class MemoryGiveBack;
  struct Refusal {
    int status;
    std::string text;
    std::string_view allow;  // the methods a 405 names
  };

  LoopbackHost(Application& app, Options options);
  void install_routes();
  // One connection whose headers have arrived, on a connection worker; closes it.
  void serve(int fd, std::string received);
  // Whether the request carries the page's token.
  [[nodiscard]] bool shows_token(const httplib::Request& request) const;
  // Why a request that is not from our own page, or that asks what its address does not do, is
  // refused; nullopt for every other request.
  [[nodiscard]] std::optional<Refusal> refusal(const httplib::Request& request) const;
  // The call's body, read once into a buffer of its final size; nullopt once refused.
  [[nodiscard]] static std::optional<std::string> read_body(const httplib::Request& request,
                                                            httplib::Response& response,
                                                            const httplib::ContentReader& read);
  void answer_call(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& read);
  void open_events(httplib::Response& response);
  void serve_asset(const httplib::Request& request, httplib::Response& response) const;

  Application& app_;
  Options options_;
  PageToken token_;
  EventStream events_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::unique_ptr<MemoryGiveBack> give_back_;
  std::unique_ptr<ConnectionWorkers> workers_;
  std::unique_ptr<HeaderGate> gate_;
  std::unique_ptr<GatedServer> server_;
  std::thread listener_;
};

}  // namespace velmar::app
