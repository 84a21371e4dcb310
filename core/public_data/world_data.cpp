/*
 * Computes the figures of a series and writes the whole data set as JSON. world_series takes a raw
 * series, has series_figures read it while it is still complete, then moves its texts into the
 * result. world_data_json passes one JsonWriter down through the write functions, so each must
 * leave the writer balanced: a key is followed by exactly one value, and what is begun is ended.
 * Absent figures are kept as empty optionals and written as null, so the keys stay the same for
 * each series.
 */
#include "public_data/world_data.hpp"

#include <cassert>
#include <cmath>
#include <string_view>

#include "support/json_writer.hpp"

namespace velmar::public_data {
namespace {

// 360 days, the distance of the year-ago point.
constexpr std::uint64_t kYearAgoMs = 31'104'000'000;
// Matched as a case-sensitive prefix, so "Percent a year, par yield" counts too. Such series
// change in points, and their percent changes stay empty.
constexpr std::string_view kPercentUnit = "Percent";

SeriesPoint point_of(const RawPoint& p) { return SeriesPoint{p.first, p.second}; }

// IEEE total order on finite values: -0.0 before +0.0.
bool total_less(double a, double b) {
  // Past this line the values are equal, so only zeros of different sign can still be told apart.
  if (a != b) return a < b;
  return std::signbit(a) && !std::signbit(b);
}

// (to - from) in percent of |from|; none from 0.
std::optional<double> percent_change(double from, double to) {
  // Holds for -0.0 as well, so the division below never has a zero divisor.
  if (from == 0) return std::nullopt;
  // Dividing by the absolute value keeps the sign of the movement: from -2 to -1 gives +50, where
  // dividing by -2 would give -50.
  return (to - from) / std::abs(from) * 100.0;
}

// Finds the newest point at least 360 days older than the last one. With points 330, 361 and 395
// days back it takes the one at 361. There is no upper bound, so after a gap the point may be far
// older than a year. Points must not be empty.
std::optional<SeriesPoint> year_ago_point(const std::vector<RawPoint>& points) {
  const RawPoint& last = points.back();
  // The test comes before the decrement, so the walk starts at the second newest point, ends after
  // index 0 and never wraps around. A single point gives no pass at all.
  for (std::size_t i = points.size() - 1; i-- > 0;) {
    // Times rise strictly, so the unsigned difference is the exact distance.
    const std::uint64_t distance = static_cast<std::uint64_t>(last.first) - static_cast<std::uint64_t>(points[i].first);
    if (distance >= kYearAgoMs) return point_of(points[i]);
  }
  return std::nullopt;
}

void write_point(support::JsonWriter& w, const SeriesPoint& p) {
  w.begin_object();
  w.field_i64("time", p.time);
  w.field_f64("value", p.value);
  w.end_object();
}
// Writes the key even when there is no point, so a reader finds null instead of a missing field.
void write_point(support::JsonWriter& w, std::string_view key, const std::optional<SeriesPoint>& p) {
  w.key(key);
  if (p) write_point(w, *p);
  else w.null();
}
void write_texts(support::JsonWriter& w, std::string_view key, const std::vector<std::string>& texts) {
  w.key(key);
  w.begin_array();
  for (const std::string& t : texts) w.string(t);
  w.end_array();
}

void write_source(support::JsonWriter& w, const Source& s) {
  w.begin_object();
  w.field("id", s.id);
  w.field("name", s.name);
  w.field("url", s.url);
  w.field("license", s.license);
  w.field("termsUrl", s.terms_url);
  w.field("citation", s.citation);
  w.field("status", status_text(s.status));
  w.field_i64("checkedAt", s.checked_at);
  // Null here means that no successful check is known, which differs from a time of 0.
  w.key("lastSuccessAt");
  if (s.last_success_at) w.i64(*s.last_success_at);
  else w.null();
  write_texts(w, "problems", s.problems);
  write_texts(w, "notes", s.notes);
  w.field_or_null("summary", s.summary);
  w.end_object();
}

void write_figures(support::JsonWriter& w, const SeriesFigures& f) {
  w.begin_object();
  w.key("last");
  write_point(w, f.last);
  write_point(w, "previous", f.previous);
  w.field_f64_or_null("change", f.change);
  w.field_f64_or_null("changePct", f.change_pct);
  write_point(w, "yearAgo", f.year_ago);
  w.field_f64_or_null("yearChange", f.year_change);
  w.field_f64_or_null("yearChangePct", f.year_change_pct);
  w.key("high");
  write_point(w, f.high);
  w.key("low");
  write_point(w, f.low);
  w.key("first");
  write_point(w, f.first);
  w.field_bool("inPoints", f.in_points);
  w.end_object();
}

void write_series(support::JsonWriter& w, const WorldSeries& s) {
  w.begin_object();
  w.field("id", s.id);
  w.field("sourceId", s.source_id);
  w.field("title", s.title);
  w.field("topic", s.topic);
  w.field("region", s.region);
  w.field("unit", s.unit);
  w.field("frequency", frequency_text(s.frequency));
  w.field_bool("revises", s.revises);
  w.key("points");
  w.begin_array();
  for (const SeriesPoint& p : s.points) write_point(w, p);
  w.end_array();
  w.key("figures");
  write_figures(w, s.figures);
  w.end_object();
}

void write_event(support::JsonWriter& w, const Event& e) {
  w.begin_object();
  w.field("id", e.id);
  w.field("sourceId", e.source_id);
  w.field_i64("time", e.time);
  w.field_bool("allDay", e.all_day);
  w.field("title", e.title);
  w.field("kind", e.kind);
  w.field_bool("scheduled", e.scheduled);
  w.field_or_null("detail", e.detail);
  w.field_f64_or_null("value", e.value);
  w.field_or_null("unit", e.unit);
  w.end_object();
}

// Room for the answer: a point takes about 40 bytes.
std::size_t estimated_size(const WorldData& data) {
  // A rough guess that only sizes the writer. 1000 points, 10 events and 3 sources give 4096 +
  // 40000 + 2000 + 1200 = 47296.
  std::size_t points = 0;
  for (const WorldSeries& s : data.series) points += s.points.size();
  return 4096 + points * 40 + data.events.size() * 200 + data.sources.size() * 400;
}

}  // namespace

// Needs at least one point, since front() and back() are undefined on an empty vector, and the
// assert is gone in builds with NDEBUG. Points must be in time order, because position alone
// decides which is last, previous and first.
SeriesFigures series_figures(const RawSeries& series) {
  assert(!series.points.empty() && "validated: at least one value");
  const auto& p = series.points;
  SeriesFigures f;
  f.last = point_of(p.back());
  f.first = point_of(p.front());
  f.in_points = series.unit.starts_with(kPercentUnit);
  // With a single point, previous and both changes stay empty, while last, first, high and low all
  // name that point.
  if (p.size() >= 2) {
    f.previous = point_of(p[p.size() - 2]);
    f.change = f.last.value - f.previous->value;
    // From 200 to 210 the change is 10 and the percent change 5. For a percent unit, 4.25 to 4.5
    // gives 0.25 points and no percent change.
    if (!f.in_points) f.change_pct = percent_change(f.previous->value, f.last.value);
  }
  f.year_ago = year_ago_point(p);
  if (f.year_ago) {
    f.year_change = f.last.value - f.year_ago->value;
    if (!f.in_points) f.year_change_pct = percent_change(f.year_ago->value, f.last.value);
  }
  // On ties the newest point wins for the high and the oldest for the low. Values 3, 5, 5, 1, 1
  // give the third point as high and the fourth as low.
  f.high = f.first;
  for (const RawPoint& q : p)
    if (!total_less(q.second, f.high.value)) f.high = point_of(q);
  f.low = f.first;
  // The strict comparison keeps the earlier point when values are equal; the high negates it to
  // get the opposite.
  for (const RawPoint& q : p)
    if (total_less(q.second, f.low.value)) f.low = point_of(q);
  return f;
}

// Takes the series by value, so a caller that moves it in avoids copying the texts.
WorldSeries world_series(RawSeries series) {
  SeriesFigures figures = series_figures(series);  // before the unit moves out
  WorldSeries out{.id = std::move(series.id),
                  .source_id = std::move(series.source_id),
                  .title = std::move(series.title),
                  .topic = std::move(series.topic),
                  .region = std::move(series.region),
                  .unit = std::move(series.unit),
                  .frequency = series.frequency,
                  .revises = series.revises,
                  .points = {},
                  .figures = figures};
  out.points.reserve(series.points.size());
  for (const RawPoint& p : series.points) out.points.push_back(point_of(p));
  return out;
}

support::JsonResult<std::string> world_data_json(const WorldData& data) {
  // JSON has no infinity, yet a figure can become one: 1e308 minus -1e308 overflows although both
  // values are finite. The option settles how such values are written.
  support::JsonWriter w({.non_finite = support::NonFinite::null}, estimated_size(data));
  w.begin_object();
  w.field_i64("generatedAt", data.generated_at);
  w.field_i64("fetchedAt", data.fetched_at);
  w.field_i64("nextCheckAt", data.next_check_at);
  w.field("sha256", data.sha256);
  w.field_u64("bytes", data.bytes);
  w.field("source", data.source);
  w.key("sources");
  w.begin_array();
  for (const Source& s : data.sources) write_source(w, s);
  w.end_array();
  w.key("series");
  w.begin_array();
  for (const WorldSeries& s : data.series) write_series(w, s);
  w.end_array();
  w.key("events");
  w.begin_array();
  for (const Event& e : data.events) write_event(w, e);
  w.end_array();
  w.end_object();
  // Finishing uses up the writer, so this has to be the last call. A failure it reports goes to
  // the caller unchanged.
  return std::move(w).finish();
}

}  // namespace velmar::public_data
