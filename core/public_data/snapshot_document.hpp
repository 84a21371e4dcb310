#pragma once
// The signed snapshot document: its records as read from the body bytes, by the reading rules of
// the record formats (object or array form, unknown keys ignored, a known key twice refused).
//   auto raw = read_snapshot_document(body);    // "World data is not a valid snapshot: ..."
//   if (!raw) return std::unexpected(raw.error());
//   use(raw->series.front().points);
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmar::public_data {

enum class Frequency : std::uint8_t { daily, weekly, monthly, annual, changes, other };
enum class SourceStatus : std::uint8_t { ok, stale, failed };

[[nodiscard]] std::string_view frequency_text(Frequency f);
[[nodiscard]] std::string_view status_text(SourceStatus s);

// One data source with the collector's verdict on it.
struct Source {
  std::string id;
  std::string name;
  std::string url;
  std::string license;
  std::string terms_url;
  std::string citation;
  SourceStatus status = SourceStatus::ok;
  std::int64_t checked_at = 0;
  std::optional<std::int64_t> last_success_at;
  std::vector<std::string> problems;
  std::vector<std::string> notes;
  std::optional<std::string> summary;
  friend bool operator==(const Source&, const Source&) = default;
};

// (time in Unix ms, value), oldest first.
using RawPoint = std::pair<std::int64_t, double>;

struct RawSeries {
  std::string id;
  std::string source_id;
  std::string title;
  std::string topic;
  std::string region;
  std::string unit;
  Frequency frequency = Frequency::other;
  bool revises = false;
  std::vector<RawPoint> points;
};

struct Event {
  std::string id;
  std::string source_id;
  std::int64_t time = 0;
  bool all_day = false;
  std::string title;
  std::string kind;
  bool scheduled = false;
  std::optional<std::string> detail;
  std::optional<double> value;
  std::optional<std::string> unit;
  friend bool operator==(const Event&, const Event&) = default;
};

struct RawSnapshot {
  std::string format;
  std::uint32_t format_version = 0;
  std::int64_t generated_at = 0;
  std::vector<Source> sources;
  std::vector<RawSeries> series;
  std::vector<Event> events;
};

// Reads the body as one document; the error is "World data is not a valid snapshot: {reason} at
// line L column C".
[[nodiscard]] std::expected<RawSnapshot, std::string> read_snapshot_document(std::string_view body);

}  // namespace velmar::public_data
