#include "app/host/loopback/loopback_host.hpp"

#include <malloc.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/host/loopback/connection_stream.hpp"
#include "app/page_message_json.hpp"
#include "support/allocator.hpp"

namespace velmar::app {
namespace {

using namespace std::chrono_literals;

// With a charset the answers are not compressed by httplib, which only compresses the bare JSON
// type: deflating a report of several megabytes costs far more than sending it over loopback.
constexpr const char* json_type = "application/json; charset=utf-8";
constexpr auto keepalive_after = 15s;
// How often a waiting event stream looks whether its page is still there.
constexpr auto liveness_check = 50ms;
// Larger than any command takes (an exported report is at most 20 MB).
constexpr std::size_t max_call_bytes = 256u << 20;
// Every open event stream holds a connection worker; calls keep call_workers more of their own.
constexpr std::size_t max_event_streams = 64;
constexpr std::size_t call_workers = 16;
// Once a call with a body this large is over, the memory it freed goes back to the system.
constexpr std::size_t give_back_after = 1u << 20;
// Blocks this large are mapped on their own (no thread's heap holds one, and no allocator setting
// puts the mapping threshold above it), so freeing one unmaps it. A large body's buffer is made at
// least this large; only the pages written become resident.
constexpr std::size_t mapped_block = 64u << 20;
// The threads that ran a call free its buffers just after its answer; the memory is given back
// this long after the last large call.
constexpr auto give_back_delay = 50ms;

constexpr std::string_view not_served = "The page is not part of this host.";
constexpr std::string_view too_large = "A call's body is larger than 256 MiB.";
// Texts of the answers that the HTTP layer gives before a route is reached.
constexpr std::array<std::pair<int, std::string_view>, 4> refusal_texts{{
    {400, "The request cannot be read."},
    {404, not_served},
    {413, too_large},
    {414, "The request's address is too long."},
}};

// One SSE frame: a data line with the message's JSON text (page_message_json).
std::string frame_of(const PageMessage& message) { return "data: " + page_message_json(message) + "\n\n"; }

// The connection that this thread serves, from which a call's body is read.
thread_local ConnectionStream* serving = nullptr;

void refuse(httplib::Response& response, int status, std::string_view text) {
  response.status = status;
  response.set_content(json_string(text), json_type);
}

std::optional<std::size_t> content_length(const httplib::Request& request) {
  if (!request.has_header("Content-Length")) return std::nullopt;
  std::string text = request.get_header_value("Content-Length");
  std::size_t length = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return length;
}

// The buffer of a body of `length` bytes (nullopt: chunked, its size not known ahead). A large
// one is made at least mapped_block large; only the pages written become resident, huge pages
// where the system has them.
std::string body_buffer(std::optional<std::size_t> length) {
  std::string body;
  if (!length) body.reserve(mapped_block);
  else if (*length < give_back_after) body.reserve(*length);
  else if (*length <= max_call_bytes) body.reserve(std::max(*length, mapped_block));
  if (body.capacity() >= mapped_block) support::advise_huge_pages(body.data(), body.capacity());
  return body;
}

// Reads exactly `length` bytes from `stream` into `body`, in reads as large as what has arrived;
// false when the connection ends or a wait times out first.
bool read_exactly(httplib::Stream& stream, std::size_t length, std::string& body) {
  bool whole = false;
  body.resize_and_overwrite(length, [&](char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = stream.read(data + got, size - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    whole = got == size;
    return got;
  });
  return whole;
}

// The accept loop's queue: each accepted connection goes to the header gate at once, on the accept
// loop's own thread (GatedServer::process_and_close_socket), and holds no worker.
class AcceptedNow final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> job) override { job(); }
  void shutdown() override {}
};

}  // namespace

// Connection workers, started as connections whose headers have arrived come in and kept for the
// next ones, up to a limit; beyond it connections wait for a worker. The worker that went idle
// last takes the next connection, so that calls one after another stay on one thread and reuse
// its memory.
class LoopbackHost::ConnectionWorkers {
 public:
  explicit ConnectionWorkers(std::size_t limit) : limit_(limit) {}

  void enqueue(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      Worker* worker = idle_.back();
      idle_.pop_back();
      worker->job = std::move(job);
      worker->wake.notify_one();
    } else if (workers_.size() < limit_) {
      Worker& worker = *workers_.emplace_back(std::make_unique<Worker>());
      worker.job = std::move(job);
      worker.thread = std::thread([this, &worker] { work(worker); });
    } else {
      waiting_.push_back(std::move(job));
    }
  }

  // Runs what is waiting, then joins every worker; the gate hands on nothing after this.
  void shutdown() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (Worker* worker : idle_) worker->wake.notify_one();
    }
    for (auto& worker : workers_) worker->thread.join();
  }

 private:
  struct Worker {
    std::function<void()> job;
    std::condition_variable wake;
    std::thread thread;
  };

  void work(Worker& worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!worker.job && !waiting_.empty()) {
        worker.job = std::move(waiting_.front());
        waiting_.pop_front();
      }
      if (!worker.job) {
        if (stopping_) return;
        idle_.push_back(&worker);
        worker.wake.wait(lock, [&] { return worker.job || stopping_; });
        if (!worker.job) {
          std::erase(idle_, &worker);
          return;
        }
      }
      auto job = std::exchange(worker.job, nullptr);
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker*> idle_;  // the last to go idle at the back
  std::deque<std::function<void()>> waiting_;
  bool stopping_ = false;
};

// The HTTP server, with each accepted connection handed to the header gate instead of a worker,
// and a connection's one request read from the stream the gate hands on.
class LoopbackHost::GatedServer final : public httplib::Server {
 public:
  explicit GatedServer(HeaderGate& gate) : gate_(gate) {
    new_task_queue = [] { return new AcceptedNow; };
  }

  // The bound socket's queue of connections not accepted yet, from the HTTP layer's few to the
  // system's most: a burst of connections must not leave the page's next call waiting for the
  // handshake to be tried again.
  void widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

  // Reads and answers the request on `stream`; `setup` sees it as soon as its headers are read.
  void process(httplib::Stream& stream, const std::function<void(httplib::Request&)>& setup) {
    bool closed = false;
    process_request(stream, /*close_connection=*/true, closed, setup);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    gate_.admit(sock);
    return true;
  }

  HeaderGate& gate_;
};

// The allocator keeps the blocks that every thread freed for reuse, up to far more than a large
// call's body; they are handed back to the system shortly after the last large call ends, never
// while one is underway (it would fault their pages in again at once).
class LoopbackHost::MemoryGiveBack {
 public:
  // Held while a large call is underway.
  class Underway {
   public:
    explicit Underway(MemoryGiveBack& owner) : owner_(owner) { owner_.call_began(); }
    Underway(const Underway&) = delete;
    Underway& operator=(const Underway&) = delete;
    ~Underway() { owner_.call_ended(); }

   private:
    MemoryGiveBack& owner_;
  };

  MemoryGiveBack() : thread_([this] { run(); }) {}
  ~MemoryGiveBack() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

 private:
  void call_began() {
    std::lock_guard lock(mutex_);
    ++underway_;
  }
  void call_ended() {
    {
      std::lock_guard lock(mutex_);
      --underway_;
      due_ = std::chrono::steady_clock::now() + give_back_delay;
    }
    changed_.notify_one();
  }

  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (!due_ || underway_ > 0) {
        changed_.wait(lock);
      } else if (std::chrono::steady_clock::now() < *due_) {
        changed_.wait_until(lock, *due_);
      } else {
        due_.reset();
        lock.unlock();
        malloc_trim(0);
        lock.lock();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::steady_clock::time_point> due_;
  std::size_t underway_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

LoopbackHost::LoopbackHost(Application& app, Options options)
    : app_(app),
      options_(std::move(options)),
      token_(PageToken::generate()),
      events_(max_event_streams),
      give_back_(std::make_unique<MemoryGiveBack>()),
      workers_(std::make_unique<ConnectionWorkers>(max_event_streams + call_workers)),
      gate_(std::make_unique<HeaderGate>(options_.header_deadline,
                                         [this](int fd, std::string received) {
                                           workers_->enqueue([this, fd, received = std::move(received)]() mutable {
                                             serve(fd, std::move(received));
                                           });
                                         })),
      server_(std::make_unique<GatedServer>(*gate_)) {}

std::expected<std::unique_ptr<LoopbackHost>, std::string> LoopbackHost::start(Application& app, Options options) {
  std::unique_ptr<LoopbackHost> host;
  try {
    host.reset(new LoopbackHost(app, std::move(options)));
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("the page host cannot start: ") + e.what());
  }
  host->install_routes();
  int port = host->options_.port == 0 ? host->server_->bind_to_any_port("127.0.0.1")
                                      : (host->server_->bind_to_port("127.0.0.1", host->options_.port)
                                             ? host->options_.port
                                             : -1);
  if (port <= 0) return std::unexpected("the page host cannot listen on 127.0.0.1 port " +
                                        std::to_string(host->options_.port));
  host->port_ = static_cast<std::uint16_t>(port);
  host->server_->widen_backlog();
  auto listen_ended = std::make_shared<std::atomic<bool>>(false);
  host->listener_ = std::thread([raw = host.get(), listen_ended] {
    raw->server_->listen_after_bind();
    *listen_ended = true;
  });
  // The server's stop() does nothing until it is listening: a host stopped right after start would
  // otherwise leave its listener blocked in accept for ever.
  while (!host->server_->is_running() && !*listen_ended) std::this_thread::sleep_for(1ms);
  return host;
}

LoopbackHost::~LoopbackHost() {
  quit();
  if (listener_.joinable()) listener_.join();
  gate_->stop();
  workers_->shutdown();
}

std::string LoopbackHost::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_.text();
}

std::size_t LoopbackHost::open_event_streams() { return events_.subscriber_count(); }

void LoopbackHost::install_routes() {
  using Handled = httplib::Server::HandlerResponse;
  server_->set_payload_max_length(max_call_bytes);
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    auto refused = refusal(request);
    if (!refused) return Handled::Unhandled;
    if (!refused->allow.empty()) response.set_header("Allow", std::string(refused->allow));
    refuse(response, refused->status, refused->text);
    return Handled::Handled;
  });
  server_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& r) {
    if (!r.body.empty()) return Handled::Unhandled;
    auto known = std::find_if(refusal_texts.begin(), refusal_texts.end(),
                              [&](const auto& entry) { return entry.first == r.status; });
    refuse(r, r.status, known != refusal_texts.end() ? known->second : "The request is refused.");
    return Handled::Handled;
  }));
  // The body is read by the route itself, once, into a buffer of its final size.
  server_->Post("/ipc/(.+)", [this](const httplib::Request& q, httplib::Response& r,
                                   const httplib::ContentReader& read) { answer_call(q, r, read); });
  server_->Get("/ipc/events", [this](const httplib::Request&, httplib::Response& r) { open_events(r); });
  server_->Get(".*", [this](const httplib::Request& q, httplib::Response& r) { serve_asset(q, r); });
}

void LoopbackHost::serve(int fd, std::string received) {
  ConnectionStream stream(fd, std::move(received));
  serving = &stream;
  server_->process(stream, [&](const httplib::Request& request) {
    if (!shows_token(request)) stream.set_deadline(std::chrono::steady_clock::now() + options_.header_deadline);
  });
  serving = nullptr;
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

bool LoopbackHost::shows_token(const httplib::Request& request) const {
  if (!request.path.starts_with("/ipc/")) return false;
  // EventSource cannot set headers, so the event stream may carry the token in its query.
  bool events = request.method == "GET" && request.path == "/ipc/events";
  std::string token = request.has_header("X-Velmar-Token") ? request.get_header_value("X-Velmar-Token")
                      : events                             ? request.get_param_value("token")
                                                           : std::string();
  return token_.matches(token);
}

std::optional<LoopbackHost::Refusal> LoopbackHost::refusal(const httplib::Request& request) const {
  std::string authority = "127.0.0.1:" + std::to_string(port_);
  if (request.get_header_value("Host") != authority)
    return Refusal{403, "This host serves only " + authority + ".", {}};
  if (request.has_header("Origin") && request.get_header_value("Origin") != "http://" + authority)
    return Refusal{403, "Calls from another origin are refused.", {}};
  const bool ipc = request.path.starts_with("/ipc/");
  if (ipc && !shows_token(request)) return Refusal{403, "The call carries no valid token.", {}};
  const bool events = request.path == "/ipc/events";
  if (events && request.method != "GET") return Refusal{405, "The event stream is read with GET.", "GET"};
  if (ipc && !events && request.method != "POST") return Refusal{405, "A command is called with POST.", "POST"};
  if (!ipc && request.method != "GET" && request.method != "HEAD")
    return Refusal{405, "The page's files are read with GET.", "GET, HEAD"};
  return std::nullopt;
}

std::optional<std::string> LoopbackHost::read_body(const httplib::Request& request, httplib::Response& response,
                                                   const httplib::ContentReader& read) {
  bool chunked = strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
  auto length = content_length(request);
  if (!chunked && !length) {
    // Without a length the body would run to the end of the connection.
    response.set_header("Connection", "close");
    refuse(response, request.has_header("Content-Length") ? 400 : 411,
           request.has_header("Content-Length") ? "The call's Content-Length is not a number."
                                                : "A call needs a Content-Length.");
    return std::nullopt;
  }
  std::string body = body_buffer(length);
  // A plain body of known length goes from the socket straight into its buffer; a chunked or
  // content-coded one, or one beyond the limit, through the HTTP layer's reader.
  const bool plain = serving != nullptr && length && *length <= max_call_bytes && !chunked &&
                     !request.has_header("Content-Encoding");
  bool overflow = false;
  bool whole = plain ? read_exactly(*serving, *length, body) : read([&](const char* data, std::size_t size) {
    overflow = size > max_call_bytes - body.size();
    if (!overflow) body.append(data, size);
    return !overflow;
  });
  if (whole) return body;
  // The HTTP layer marks a declared length above the limit with 413 itself.
  if (overflow || response.status == 413) refuse(response, 413, too_large);
  else refuse(response, 400, "The call's body ended before its length.");
  return std::nullopt;
}

void LoopbackHost::answer_call(const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& read) {
  // A body of unknown length has a large buffer made for it.
  const std::optional<std::size_t> length = content_length(request);
  std::optional<MemoryGiveBack::Underway> large;
  if (!length || *length >= give_back_after) large.emplace(*give_back_);
  auto body = read_body(request, response, read);
  if (!body) return;
  auto settled = std::make_shared<std::promise<Settlement>>();
  auto answer = settled->get_future();
  app_.runtime().post_main([this, name = request.matches[1].str(), args = std::move(*body), settled]() mutable {
    app_.calls().call(name, std::move(args), Origin::local,
                      [settled](Settlement s) { settled->set_value(std::move(s)); });
  });
  while (answer.wait_for(100ms) != std::future_status::ready)
    if (stopping_) return refuse(response, 503, "The page host is stopping.");
  Settlement s = answer.get();
  response.status = s.ok ? 200 : 400;
  response.body = std::move(s.json);
  response.set_header("Content-Type", json_type);
}

void LoopbackHost::open_events(httplib::Response& response) {
  auto subscriber = events_.subscribe(": connected\n\n");
  if (!subscriber) return refuse(response, 503, "Too many event streams are open.");
  response.set_header("Cache-Control", "no-store");
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, subscriber](std::size_t, httplib::DataSink& sink) {
        // Waits in short steps, so that a page that went away lets its worker go at once.
        for (auto waited = 0ms; waited < keepalive_after; waited += liveness_check) {
          auto frame = events_.next(*subscriber, liveness_check);
          if (!frame) return false;
          if (!frame->empty()) return sink.write(frame->data(), frame->size());
          if (!sink.is_writable()) return false;
        }
        constexpr std::string_view keepalive = ": keepalive\n\n";
        return sink.write(keepalive.data(), keepalive.size());
      },
      [this, subscriber](bool) { events_.unsubscribe(subscriber); });
}

void LoopbackHost::serve_asset(const httplib::Request& request, httplib::Response& response) const {
  auto asset = options_.assets ? options_.assets->find(request.path) : std::nullopt;
  if (!asset) return refuse(response, 404, not_served);
  if (!asset->content_security_policy.empty())
    response.set_header("Content-Security-Policy", asset->content_security_policy);
  response.set_header("X-Content-Type-Options", "nosniff");
  // Handed on with its length, which httplib sends as it is: a plain body of a text type would be
  // compressed again for every request (about 1.4 s for the page's script).
  auto body = std::make_shared<const std::string>(std::move(asset->body));
  response.set_content_provider(body->size(), asset->content_type.c_str(),
                                [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                  return sink.write(body->data() + offset, length);
                                });
}

void LoopbackHost::deliver(const PageMessage& message) { events_.publish(frame_of(message)); }

void LoopbackHost::run() {
  if (!stopping_) app_.runtime().run_main();
}

void LoopbackHost::quit() {
  if (stopping_.exchange(true)) return;
  events_.close();
  server_->stop();
  app_.runtime().stop_main();
}

}  // namespace velmar::app
