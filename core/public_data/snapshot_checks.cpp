/*
 * Judges a snapshot that has already been parsed and words the refusal shown to the user.
 * Whole-document tests on format, date and size come first, then sources, series and events, and
 * the first failure is returned at once. Each record stage fills its own set of ids to find
 * repeats, and the source set is complete before a series or event is looked up in it. The sets
 * hold views into the snapshot's strings, so the snapshot must not change while they are in use.
 */
#include "public_data/snapshot_checks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace velmar::public_data {
namespace {

using Ids = std::unordered_set<std::string_view>;

constexpr std::string_view kFormat = "velmar.public-data";
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::string_view kSecureScheme = "https://";

std::string refused(std::string_view reason) { return "World data was refused: " + std::string(reason); }

// Counts bytes, not characters: 300 two-byte characters reach the limit of 600 exactly.
bool sized(std::string_view text) { return !text.empty() && text.size() <= kMaxTextBytes; }
bool short_enough(const std::optional<std::string>& text) { return !text || text->size() <= kMaxTextBytes; }

bool dated_in_future(std::int64_t generated_at, std::int64_t now) {
  // Compared by subtraction, because now + kFutureSlackMs would overflow when now is within a day
  // of the largest int64. In that case no representable date lies beyond the slack, so false is
  // the right answer.
  if (now > std::numeric_limits<std::int64_t>::max() - kFutureSlackMs) return false;
  return generated_at > now + kFutureSlackMs;
}

std::optional<std::string> check_sources(const std::vector<Source>& sources, Ids& ids) {
  for (const Source& s : sources) {
    const bool fields = sized(s.id) && sized(s.name) && sized(s.url) && sized(s.license) && sized(s.terms_url) &&
                        sized(s.citation) && s.url.starts_with(kSecureScheme) && s.terms_url.starts_with(kSecureScheme);
    if (!fields) return refused("source " + s.id + " has an empty, long or insecure field");
    if (!ids.insert(s.id).second) return refused("source " + s.id + " appears twice");
  }
  return std::nullopt;
}

std::optional<std::string> check_one_series(const RawSeries& s, const Ids& source_ids, Ids& ids) {
  if (!(sized(s.id) && sized(s.title) && sized(s.topic) && sized(s.region) && sized(s.unit)))
    return refused("series " + s.id + " has an empty or long field");
  if (!source_ids.contains(s.source_id)) return refused("series " + s.id + " names an unknown source");
  if (!ids.insert(s.id).second) return refused("series " + s.id + " appears twice");
  if (s.points.empty() || s.points.size() > kMaxPoints)
    return refused("series " + s.id + " has " + std::to_string(s.points.size()) + " values");
  if (!std::ranges::all_of(s.points, [](const RawPoint& p) { return std::isfinite(p.second); }))
    return refused("series " + s.id + " has a value that is not a number");
  // Finds the first neighbouring pair whose times do not strictly rise, so 5, 5 is refused just as
  // 5, 4 is. A single point has no neighbour and passes.
  const auto out_of_order = std::ranges::adjacent_find(s.points, [](const RawPoint& a, const RawPoint& b) {
    return b.first <= a.first;
  });
  if (out_of_order != s.points.end()) return refused("series " + s.id + " has dates out of order");
  return std::nullopt;
}

// The insert stands last because it alone changes state: && reaches it only when the other tests
// have passed. An absent value, detail or unit passes.
bool event_passes(const Event& e, const Ids& source_ids, Ids& ids) {
  return sized(e.id) && sized(e.title) && sized(e.kind) && short_enough(e.detail) && short_enough(e.unit) &&
         source_ids.contains(e.source_id) && (!e.value || std::isfinite(*e.value)) && ids.insert(e.id).second;
}

}  // namespace

std::optional<std::string> check_snapshot(const RawSnapshot& snapshot, std::int64_t now) {
  if (snapshot.format != kFormat || snapshot.format_version != kFormatVersion)
    return "World data format " + snapshot.format + " version " + std::to_string(snapshot.format_version) +
           " is not supported by this VELMAR. Update VELMAR to read it.";
  if (dated_in_future(snapshot.generated_at, now)) return refused("it is dated in the future");
  if (snapshot.series.size() > kMaxSeries || snapshot.events.size() > kMaxEvents)
    return refused("it holds more series or events than VELMAR accepts");

  // Reserved up front from the known count, which spares rehashing while the ids are inserted.
  Ids source_ids;
  source_ids.reserve(snapshot.sources.size());
  if (auto failed = check_sources(snapshot.sources, source_ids)) return failed;
  Ids series_ids;
  series_ids.reserve(snapshot.series.size());
  for (const RawSeries& s : snapshot.series)
    if (auto failed = check_one_series(s, source_ids, series_ids)) return failed;
  Ids event_ids;
  event_ids.reserve(snapshot.events.size());
  for (const Event& e : snapshot.events)
    if (!event_passes(e, source_ids, event_ids)) return refused("event " + e.id + " is malformed");
  return std::nullopt;
}

}  // namespace velmar::public_data
