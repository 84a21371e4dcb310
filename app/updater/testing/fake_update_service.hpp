#pragma once
// Test helper: a loopback fake of the update manifest service on 127.0.0.1 with an ephemeral port.
// GET /latest.json answers the manifest that the test set; GET /package the package bytes, with
// or without Content-Length; GET /moved redirects to /latest.json. Manifest and package requests
// can be held until the test releases them.
//   FakeUpdateService service;
//   service.answer_manifest(200, manifest.dump());
//   service.serve_package(bytes, PackageLength::chunked);
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmar::app::updater::testing {

enum class PackageLength { declared, chunked };

class FakeUpdateService {
 public:
  FakeUpdateService() {
    server_.Get("/latest.json", [this](const httplib::Request& req, httplib::Response& res) { manifest(req, res); });
    server_.Get("/package", [this](const httplib::Request& req, httplib::Response& res) { package(req, res); });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/latest.json"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeUpdateService() {
    release();
    server_.stop();
    thread_.join();
  }

  [[nodiscard]] std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] std::string manifest_url() const { return base_url() + "/latest.json"; }
  [[nodiscard]] std::string package_url() const { return base_url() + "/package"; }

  void answer_manifest(int status, std::string body) {
    std::lock_guard lock(mutex_);
    manifest_status_ = status;
    manifest_body_ = std::move(body);
  }
  void serve_package(std::string bytes, PackageLength length = PackageLength::declared, int status = 200) {
    std::lock_guard lock(mutex_);
    package_ = std::move(bytes);
    package_length_ = length;
    package_status_ = status;
  }

  // Requests wait until release() (or the end of the service).
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `n` requests for `path` have arrived; false after 10 s.
  bool wait_for_requests(std::string_view path, std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count(path) >= n; });
  }
  [[nodiscard]] std::size_t manifest_requests() const {
    std::lock_guard lock(mutex_);
    return count("/latest.json");
  }
  [[nodiscard]] httplib::Headers last_request_headers() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? httplib::Headers{} : requests_.back().headers;
  }

 private:
  struct Seen {
    std::string path;
    httplib::Headers headers;
  };

  std::size_t count(std::string_view path) const {
    return static_cast<std::size_t>(std::ranges::count(requests_, path, &Seen::path));
  }
  // Records the request and waits while requests are held.
  std::unique_lock<std::mutex> arrive(const httplib::Request& req) {
    std::unique_lock lock(mutex_);
    requests_.push_back({req.path, req.headers});
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    return lock;
  }

  void manifest(const httplib::Request& req, httplib::Response& res) {
    auto lock = arrive(req);
    res.status = manifest_status_;
    if (!manifest_body_.empty()) res.set_content(manifest_body_, "application/json");
  }

  void package(const httplib::Request& req, httplib::Response& res) {
    auto lock = arrive(req);
    res.status = package_status_;
    if (package_length_ == PackageLength::declared) {
      res.set_content(package_, "application/octet-stream");
      return;
    }
    res.set_chunked_content_provider("application/octet-stream",
                                     [bytes = package_](std::size_t offset, httplib::DataSink& sink) {
                                       const std::size_t n = std::min<std::size_t>(bytes.size() - offset, 50'000);
                                       if (n > 0) sink.write(bytes.data() + offset, n);
                                       if (offset + n == bytes.size()) sink.done();
                                       return true;
                                     });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int manifest_status_ = 204;
  std::string manifest_body_;
  std::string package_;
  PackageLength package_length_ = PackageLength::declared;
  int package_status_ = 200;
  bool held_ = false;
  std::vector<Seen> requests_;
};

}  // namespace velmar::app::updater::testing
