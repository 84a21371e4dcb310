#pragma once
// Test helper: a loopback fake of the public data snapshot service on 127.0.0.1 with an ephemeral
// port. GET /v1/snapshot.json answers the made-up document (or the switches' body) signed by the
// test collector, with its ETag, and 304 when If-None-Match names that ETag; the switches make it
// answer any status, no signature, a wrong or non-ASCII one, 16 MiB + 1 bytes, or slowly.
//   FakeSnapshotService service;
//   auto client_url = service.snapshot_url();             // "http://127.0.0.1:{port}/v1/snapshot.json"
//   service.change([](SnapshotSwitches& s) { s.status = 500; });
//   service.requests();                                    // every GET, with its If-None-Match
//
// Control routes, for a fake started as a process (velmar-fake-snapshot):
//   POST /_fake/config    the switches as JSON (snapshot_switches_from_json), replacing the old ones
//   GET  /_fake/requests  the GETs so far: [{"path": ..., "ifNoneMatch": text or null}]
#include <httplib.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "snapshot_switches.hpp"
#include "test_collector.hpp"

namespace velmar::fakes {

struct SnapshotRequest {
  std::string path;
  std::optional<std::string> if_none_match;
  friend bool operator==(const SnapshotRequest&, const SnapshotRequest&) = default;
};

class FakeSnapshotService {
 public:
  FakeSnapshotService();
  ~FakeSnapshotService();
  FakeSnapshotService(const FakeSnapshotService&) = delete;
  FakeSnapshotService& operator=(const FakeSnapshotService&) = delete;

  // "http://127.0.0.1:{port}".
  [[nodiscard]] std::string base_url() const;
  [[nodiscard]] std::string snapshot_url() const { return base_url() + "/v1/snapshot.json"; }
  [[nodiscard]] const TestCollector& collector() const { return collector_; }

  void set_switches(SnapshotSwitches switches);
  void change(const std::function<void(SnapshotSwitches&)>& edit);
  // The body a signed answer carries under the current switches.
  [[nodiscard]] std::string body() const;

  [[nodiscard]] std::vector<SnapshotRequest> requests() const;
  void clear_requests();

 private:
  void answer(const httplib::Request& req, httplib::Response& res);

  httplib::Server server_;
  TestCollector collector_;
  TestCollector other_collector_{99};
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  SnapshotSwitches switches_;
  std::string body_;  // of the current switches
  std::vector<SnapshotRequest> requests_;
};

}  // namespace velmar::fakes
