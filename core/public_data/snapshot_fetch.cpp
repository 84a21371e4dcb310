/*
 * Turns one GET of the snapshot URL into a Fetched body, an Unchanged marker or an error text.
 * SnapshotService::at checks the address once, and fetch_snapshot compares the requested url with
 * that stored address before it sends anything. The signature arrives through the header callback
 * and the body piece by piece through the data callback; both are used only once the agent has
 * returned a status. The signature is handed on as text, and nothing here verifies it.
 */
#include "public_data/snapshot_fetch.hpp"

#include <algorithm>

namespace velmar::public_data {
namespace {

constexpr long kOk = 200;
constexpr long kNotModified = 304;
constexpr long kTooManyRequests = 429;

// An empty value passes, because all_of holds for no elements.
bool printable_header(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b <= 0x7E);
  });
}

}  // namespace

std::expected<SnapshotService, std::string> SnapshotService::at(std::string url) {
  const auto parts = http::parse_url(url);
  if (!parts || parts->host.empty() || parts->path != kSnapshotPath || parts->has_query)
    return std::unexpected("the World data address must be a URL whose path is " + std::string(kSnapshotPath) + ": " + url);
  std::string host = parts->host;
  return SnapshotService(std::move(url), std::move(host));
}

std::string SnapshotService::attribution() const {
  return "VELMAR World data (" + host_ + "), official sources, signed by VELMAR's collector";
}

std::expected<FetchOutcome, std::string> fetch_snapshot(const http::Agent& agent, const SnapshotService& service,
                                                        std::string_view url, std::uint64_t limit,
                                                        const std::optional<std::string>& tag) {
  if (url != service.url()) return std::unexpected("refused a request outside VELMAR World data");
  http::Request request{.url = std::string(url), .max_body = limit, .body_status = kOk};
  // The tag goes out verbatim, so the caller must supply it with its double quotes.
  if (tag) request.headers.push_back({"If-None-Match", *tag});
  std::optional<std::string> signature;
  // A value that fails the check leaves signature unset, which counts as an unsigned answer and
  // does not fail the download.
  request.on_headers = [&signature](const http::Headers& headers) {
    const auto value = http::header_value(headers, "x-signature");
    if (value && printable_header(*value)) signature = std::string(*value);
  };
  std::string body;
  const auto status = agent.get(request, [&body, limit](std::span<const std::uint8_t> piece,
                                                         std::optional<std::uint64_t> length) {
    // The announced length is only a hint from the server, so the limit caps it: an announced 1 TB
    // reserves no more than limit bytes. Once body holds data, no further reserve is made.
    if (body.empty() && length) body.reserve(std::min(*length, limit));
    body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  if (!status) return std::unexpected(status.error().text);
  // Without a tag this falls through to the last return, since the caller named no kept snapshot
  // that could be unchanged.
  if (*status == kNotModified && tag) return Unchanged{};
  if (*status == kOk) return Fetched{std::move(body), std::move(signature)};
  if (*status == kTooManyRequests)
    return std::unexpected("too many requests from this connection, " + service.host() + " accepts more in a few seconds");
  return std::unexpected("HTTP " + std::to_string(*status));
}

std::expected<FetchOutcome, std::string> fetch_snapshot_if_changed(const http::Agent& agent,
                                                                   const SnapshotService& service, std::string_view url,
                                                                   std::uint64_t limit, const std::string& tag) {
  return fetch_snapshot(agent, service, url, limit, tag);
}

std::expected<FetchOutcome, std::string> fetch_snapshot_fresh(const http::Agent& agent, const SnapshotService& service,
                                                              std::string_view url, std::uint64_t limit) {
  return fetch_snapshot(agent, service, url, limit, std::nullopt);
}

}  // namespace velmar::public_data
