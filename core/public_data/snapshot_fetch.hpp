#pragma once
// The public data snapshot service and the download of its signed snapshot: one GET of the snapshot
// URL, with the kept digest as If-None-Match while a snapshot is kept.
//   auto service = SnapshotService::at("https://data.example/v1/snapshot.json");
//   auto got = fetch_snapshot_if_changed(agent, *service, service->url(), kBodyLimit, "\"" + sha + "\"");
//   if (std::holds_alternative<Unchanged>(*got)) ...   // 304
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "http/http_agent.hpp"

namespace velmar::public_data {

inline constexpr std::string_view kSnapshotPath = "/v1/snapshot.json";
inline constexpr std::uint64_t kBodyLimit = 16'777'216;

// Where the snapshot is asked for, and the host name the texts show.
class SnapshotService {
 public:
  // An absolute URL whose path is exactly "/v1/snapshot.json", without a query.
  [[nodiscard]] static std::expected<SnapshotService, std::string> at(std::string url);

  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] const std::string& host() const { return host_; }
  // "VELMAR World data ({host}), official sources, signed by VELMAR's collector".
  [[nodiscard]] std::string attribution() const;

 private:
  SnapshotService(std::string url, std::string host) : url_(std::move(url)), host_(std::move(host)) {}
  std::string url_;
  std::string host_;
};

// A 200 answer: the body exactly as received and the x-signature header when every byte of it is a
// tab or lies in 0x20 to 0x7E.
struct Fetched {
  std::string body;
  std::optional<std::string> signature;
};
// A 304 answer to a request that carried If-None-Match.
struct Unchanged {};
using FetchOutcome = std::variant<Fetched, Unchanged>;

// Refuses any `url` but the service's own ("refused a request outside VELMAR World data") without a
// request. Failures: the 429 sentence, "HTTP {status}", or the HTTP client's own description.
[[nodiscard]] std::expected<FetchOutcome, std::string> fetch_snapshot(const http::Agent& agent,
                                                                      const SnapshotService& service,
                                                                      std::string_view url, std::uint64_t limit,
                                                                      const std::optional<std::string>& tag);
[[nodiscard]] std::expected<FetchOutcome, std::string> fetch_snapshot_if_changed(const http::Agent& agent,
                                                                                 const SnapshotService& service,
                                                                                 std::string_view url,
                                                                                 std::uint64_t limit,
                                                                                 const std::string& tag);
// Without a tag a 304 is "HTTP 304", so the outcome is always Fetched.
[[nodiscard]] std::expected<FetchOutcome, std::string> fetch_snapshot_fresh(const http::Agent& agent,
                                                                            const SnapshotService& service,
                                                                            std::string_view url, std::uint64_t limit);

}  // namespace velmar::public_data
