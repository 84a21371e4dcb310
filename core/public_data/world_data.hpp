#pragma once
// The verified snapshot as the client keeps it: each series with its figures, computed once, and
// the compact JSON text of the `world_data` answer.
//   WorldSeries s = world_series(std::move(raw_series));   // figures added
//   auto text = world_data_json(data);                      // {"generatedAt":...,"events":[...]}
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "public_data/snapshot_document.hpp"
#include "support/json.hpp"

namespace velmar::public_data {

struct SeriesPoint {
  std::int64_t time = 0;
  double value = 0;
  friend bool operator==(const SeriesPoint&, const SeriesPoint&) = default;
};

struct SeriesFigures {
  SeriesPoint last;
  std::optional<SeriesPoint> previous;
  std::optional<double> change;
  std::optional<double> change_pct;
  // The latest point at least 360 days older than the last.
  std::optional<SeriesPoint> year_ago;
  std::optional<double> year_change;
  std::optional<double> year_change_pct;
  // The greatest value, the latest of equals; the smallest, the earliest of equals (-0.0 < +0.0).
  SeriesPoint high;
  SeriesPoint low;
  SeriesPoint first;
  // A percentage series ("Percent..." unit): changes are differences, no percent changes.
  bool in_points = false;
  friend bool operator==(const SeriesFigures&, const SeriesFigures&) = default;
};

struct WorldSeries {
  std::string id;
  std::string source_id;
  std::string title;
  std::string topic;
  std::string region;
  std::string unit;
  Frequency frequency = Frequency::other;
  bool revises = false;
  std::vector<SeriesPoint> points;
  SeriesFigures figures;
};

// The figures of a checked series (at least one point).
[[nodiscard]] SeriesFigures series_figures(const RawSeries& series);
// The series with its figures; its texts and points move over unchanged.
[[nodiscard]] WorldSeries world_series(RawSeries series);

struct WorldSnapshot {
  // 64 lower-case hexadecimal digits of the SHA-256 of the body bytes.
  std::string sha256;
  // The attribution text.
  std::string source;
  std::vector<Source> sources;
  std::vector<WorldSeries> series;
  std::vector<Event> events;
  std::int64_t generated_at = 0;
  // When this body was last downloaded or confirmed unchanged.
  std::int64_t fetched_at = 0;
  // 0 while kept or stored; the check state's value in an answer.
  std::int64_t next_check_at = 0;
  std::uint64_t bytes = 0;
};

// The answer of the client: a snapshot copy whose next_check_at is filled in.
using WorldData = WorldSnapshot;

// The compact JSON text of the answer: keys in declared order, every optional written (null when
// none), points as {"time","value"} objects, non-finite numbers as null. Fails only for a text
// that is not UTF-8, which a read document never holds.
[[nodiscard]] support::JsonResult<std::string> world_data_json(const WorldData& data);

}  // namespace velmar::public_data
