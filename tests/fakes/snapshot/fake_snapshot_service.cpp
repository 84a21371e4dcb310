/*
 * Serves one document over a loopback HTTP server on its own thread and alters the answers as the
 * switches ask. The switches and the body made from them are replaced together under mutex_, and
 * answer copies both under that lock, then works without it. The control routes go through the
 * same set_switches and requests as callers in the process.
 */
#include "fake_snapshot_service.hpp"

#include <chrono>

#include "support/digest.hpp"

namespace velmar::fakes {
namespace {

constexpr std::size_t kOversizedBody = 16'777'217;

std::string body_of(const SnapshotSwitches& s) { return s.body ? *s.body : fake_snapshot_document(s.generated_at); }

}  // namespace

// switches_ is declared before body_, so it already holds its defaults when body_of reads it.
FakeSnapshotService::FakeSnapshotService() : body_(body_of(switches_)) {
  server_.Get("/v1/snapshot.json", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
  server_.Post("/_fake/config", [this](const httplib::Request& req, httplib::Response& res) {
    // A body that does not parse or names an unknown switch throws before set_switches, so the old
    // switches stay.
    try {
      set_switches(snapshot_switches_from_json(nlohmann::json::parse(req.body)));
      res.status = 204;
    } catch (const std::exception& e) {
      res.status = 400;
      res.set_content(e.what(), "text/plain");
    }
  });
  server_.Get("/_fake/requests", [this](const httplib::Request&, httplib::Response& res) {
    nlohmann::json list = nlohmann::json::array();
    for (const SnapshotRequest& r : requests())
      list.push_back({{"path", r.path}, {"ifNoneMatch", r.if_none_match ? nlohmann::json(*r.if_none_match) : nullptr}});
    res.set_content(list.dump(), "application/json");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  // The constructor returns only once the server runs; a stop before that could leave the
  // destructor's join waiting.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeSnapshotService::~FakeSnapshotService() {
  server_.stop();
  thread_.join();
}

std::string FakeSnapshotService::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeSnapshotService::set_switches(SnapshotSwitches switches) {
  // Built before locking, so a request never waits for the document to be made.
  std::string body = body_of(switches);
  std::lock_guard lock(mutex_);
  switches_ = std::move(switches);
  body_ = std::move(body);
}

void FakeSnapshotService::change(const std::function<void(SnapshotSwitches&)>& edit) {
  SnapshotSwitches switches;
  {
    std::lock_guard lock(mutex_);
    switches = switches_;
  }
  // The lock is released by now: set_switches takes the same non-recursive mutex.
  edit(switches);
  set_switches(std::move(switches));
}

std::string FakeSnapshotService::body() const {
  std::lock_guard lock(mutex_);
  return body_;
}

std::vector<SnapshotRequest> FakeSnapshotService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeSnapshotService::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeSnapshotService::answer(const httplib::Request& req, httplib::Response& res) {
  SnapshotSwitches s;
  std::string body;
  {
    std::lock_guard lock(mutex_);
    std::optional<std::string> tag;
    if (req.has_header("If-None-Match")) tag = req.get_header_value("If-None-Match");
    // Recorded ahead of the delay and the status, so failed and slow requests are listed too.
    requests_.push_back({req.path, std::move(tag)});
    s = switches_;
    body = body_;
  }
  if (s.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.delay_ms));
  if (s.status != 0) {
    res.status = s.status;
    if (s.status >= 300 && s.status < 400) res.set_header("Location", req.path + ".moved");
    return;
  }
  // Replaced before hashing and signing, so the ETag and signature fit the spaces sent.
  if (s.answer == SnapshotAnswer::oversized) body.assign(kOversizedBody, ' ');
  const std::string etag = "\"" + support::sha256_hex(body) + "\"";
  // An exact text match; a missing header reads as empty, which never equals the quoted tag.
  if (s.answer == SnapshotAnswer::signed_body && req.get_header_value("If-None-Match") == etag) {
    res.status = 304;
    res.set_header("ETag", etag);
    return;
  }
  // A signature switch has no effect on unsigned_body or bad_signature.
  const std::string good = s.signature ? *s.signature : collector_.sign(body);
  switch (s.answer) {
    case SnapshotAnswer::signed_body:
    case SnapshotAnswer::oversized: res.set_header("x-signature", good); break;
    case SnapshotAnswer::unsigned_body: break;
    case SnapshotAnswer::bad_signature: res.set_header("x-signature", other_collector_.sign(body)); break;
    case SnapshotAnswer::non_ascii_signature: res.set_header("x-signature", good + "\xE9"); break;
  }
  res.set_header("ETag", etag);
  res.set_content(body, "application/json");
}

}  // namespace velmar::fakes
