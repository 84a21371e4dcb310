// The snapshot document (the body of the World data service and snapshot.json): a document read
// and checked turns into its answer, whose JSON reads back with the same series, points and events.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.hpp"
#include "public_data/snapshot_checks.hpp"
#include "public_data/snapshot_document.hpp"
#include "public_data/world_data.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::text_of(data, size);
  auto raw = public_data::read_snapshot_document(body);
  if (!raw) return 0;
  // Any generatedAt is "not in the future" at the end of time.
  if (public_data::check_snapshot(*raw, INT64_MAX)) return 0;
  public_data::WorldData answer;
  std::size_t points = 0;
  for (public_data::RawSeries& s : raw->series) {
    points += s.points.size();
    answer.series.push_back(public_data::world_series(std::move(s)));
  }
  answer.sources = raw->sources;
  answer.events = raw->events;
  auto text = public_data::world_data_json(answer);
  fuzz::require(text.has_value(), "a checked document writes its answer");
  auto back = support::parse_json(*text);
  fuzz::require(back.has_value(), "the answer is JSON");
  std::size_t points_back = 0;
  for (const auto& s : (*back)["series"]) points_back += s["points"].size();
  fuzz::require((*back)["series"].size() == answer.series.size() && points_back == points &&
                    (*back)["events"].size() == answer.events.size() && (*back)["sources"].size() == answer.sources.size(),
                "the answer holds every series, point, event and source");
  return 0;
}
