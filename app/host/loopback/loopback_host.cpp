#include "app/host/loopback/loopback_host.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>

#include "app/page_message_json.hpp"

namespace velmar::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* json_type = "application/json";
constexpr auto keepalive_after = 15s;
// Larger than any command takes (an exported report is at most 20 MB).
constexpr std::size_t max_call_bytes = 256u << 20;

// One SSE frame: a data line with the message's JSON text (page_message_json).
std::string frame_of(const PageMessage& message) { return "data: " + page_message_json(message) + "\n\n"; }

void refuse(httplib::Response& response, int status, std::string_view text) {
  response.status = status;
  response.set_content(nlohmann::json(text).dump(), json_type);
}

}  // namespace

LoopbackHost::LoopbackHost(Application& app, Options options)
    : app_(app), options_(std::move(options)), token_(PageToken::generate()) {}

std::expected<std::unique_ptr<LoopbackHost>, std::string> LoopbackHost::start(Application& app, Options options) {
  std::unique_ptr<LoopbackHost> host(new LoopbackHost(app, std::move(options)));
  host->install_routes();
  int port = host->options_.port == 0 ? host->server_.bind_to_any_port("127.0.0.1")
                                      : (host->server_.bind_to_port("127.0.0.1", host->options_.port)
                                             ? host->options_.port
                                             : -1);
  if (port <= 0) return std::unexpected("the page host cannot listen on 127.0.0.1 port " +
                                        std::to_string(host->options_.port));
  host->port_ = static_cast<std::uint16_t>(port);
  host->listener_ = std::thread([raw = host.get()] { raw->server_.listen_after_bind(); });
  return host;
}

LoopbackHost::~LoopbackHost() {
  quit();
  if (listener_.joinable()) listener_.join();
}

std::string LoopbackHost::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_.text();
}

void LoopbackHost::install_routes() {
  server_.set_payload_max_length(max_call_bytes);
  server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    std::string text = refusal(request);
    if (text.empty()) return httplib::Server::HandlerResponse::Unhandled;
    refuse(response, 403, text);
    return httplib::Server::HandlerResponse::Handled;
  });
  server_.Post("/ipc/(.+)", [this](const httplib::Request& q, httplib::Response& r) { answer_call(q, r); });
  server_.Get("/ipc/events", [this](const httplib::Request&, httplib::Response& r) { open_events(r); });
  server_.Get(".*", [this](const httplib::Request& q, httplib::Response& r) { serve_asset(q, r); });
}

std::string LoopbackHost::refusal(const httplib::Request& request) const {
  std::string authority = "127.0.0.1:" + std::to_string(port_);
  if (request.get_header_value("Host") != authority) return "This host serves only " + authority + ".";
  if (request.has_header("Origin") && request.get_header_value("Origin") != "http://" + authority)
    return "Calls from another origin are refused.";
  if (!request.path.starts_with("/ipc/")) return {};
  // EventSource cannot set headers, so the event stream may carry the token in its query.
  bool events = request.method == "GET" && request.path == "/ipc/events";
  std::string token = request.has_header("X-Velmar-Token") ? request.get_header_value("X-Velmar-Token")
                      : events                             ? request.get_param_value("token")
                                                           : std::string();
  return token_.matches(token) ? std::string() : "The call carries no valid token.";
}

void LoopbackHost::answer_call(const httplib::Request& request, httplib::Response& response) {
  auto settled = std::make_shared<std::promise<Settlement>>();
  auto answer = settled->get_future();
  app_.runtime().post_main([this, name = request.matches[1].str(), args = request.body, settled] {
    app_.calls().call(name, args, Origin::local, [settled](Settlement s) { settled->set_value(std::move(s)); });
  });
  while (answer.wait_for(100ms) != std::future_status::ready)
    if (stopping_) return refuse(response, 503, "The page host is stopping.");
  Settlement s = answer.get();
  response.status = s.ok ? 200 : 400;
  response.set_content(s.json, json_type);
}

void LoopbackHost::open_events(httplib::Response& response) {
  auto subscriber = events_.subscribe();
  subscriber->frames.push_back(": connected\n\n");
  response.set_header("Cache-Control", "no-store");
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, subscriber](std::size_t, httplib::DataSink& sink) {
        auto frame = events_.next(*subscriber, keepalive_after);
        if (!frame) return false;
        if (frame->empty()) *frame = ": keepalive\n\n";
        return sink.write(frame->data(), frame->size());
      },
      [this, subscriber](bool) { events_.unsubscribe(subscriber); });
}

void LoopbackHost::serve_asset(const httplib::Request& request, httplib::Response& response) const {
  auto asset = options_.assets ? options_.assets->find(request.path) : std::nullopt;
  if (!asset) return refuse(response, 404, "The page is not part of this host.");
  if (!asset->content_security_policy.empty())
    response.set_header("Content-Security-Policy", asset->content_security_policy);
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_content(std::move(asset->body), asset->content_type.c_str());
}

void LoopbackHost::deliver(const PageMessage& message) { events_.publish(frame_of(message)); }

void LoopbackHost::run() {
  if (!stopping_) app_.runtime().run_main();
}

void LoopbackHost::quit() {
  if (stopping_.exchange(true)) return;
  events_.close();
  server_.stop();
  app_.runtime().stop_main();
}

}  // namespace velmar::app
