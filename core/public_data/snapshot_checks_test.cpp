/*
 * Exercises check_snapshot with small edits to a fixture document and compares the complete
 * refusal text. Most cases go through JSON and the reader, so they also show that the edited text
 * is readable; the tests for size and for non-finite numbers change the parsed records directly
 * instead. Limits are tried at the last accepted value and one past it. Several cases plant two
 * faults at once to pin down which check speaks first.
 */
#include "public_data/snapshot_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "public_data/testing/snapshot_fixture.hpp"

namespace velmar::public_data {
namespace {

using nlohmann::ordered_json;
using testing::kNow;
using testing::small_document;
using testing::small_event;
using testing::small_series;
using testing::small_source;

// An edit that the reader itself refuses yields the reader's message, so a case cannot be mistaken
// for a refusal by the checks. A document without faults gives "passes".
std::string verdict(const ordered_json& doc, std::int64_t now = kNow) {
  auto raw = read_snapshot_document(doc.dump());
  if (!raw) return raw.error();
  return check_snapshot(*raw, now).value_or("passes");
}

// The times run 0, 1, 2 up to n - 1 and so rise strictly, which leaves the number of points as the
// only thing that can be refused.
ordered_json points(std::size_t n) {
  ordered_json out = ordered_json::array();
  for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<std::int64_t>(i), 1.0});
  return out;
}

using Edit = std::function<void(ordered_json&)>;
// The expected text is the whole verdict, compared for equality, so a change of wording in the
// checks must be repeated here.
struct Case {
  std::string_view name;
  Edit edit;
  std::string expected;
};

void expect_verdicts(std::span<const Case> cases) {
  for (const Case& c : cases) {
    // A new fixture for every case keeps one edit from leaking into the next.
    ordered_json doc = small_document();
    c.edit(doc);
    EXPECT_EQ(verdict(doc), c.expected) << c.name;
  }
}

const std::string kSource = "World data was refused: source treasury has an empty, long or insecure field";
const std::string kSeries = "World data was refused: series treasury.par.10y has an empty or long field";
const std::string kEvent = "World data was refused: event fomc-1 is malformed";

// A snapshot with three empty lists passes, as there is no minimum count. The format is compared
// exactly: the added blank shows up in the message as two spaces before "version". A date equal to
// now plus the slack is still accepted, and one millisecond more is refused.
TEST(SnapshotChecks, FormatDateAndSize) {
  const Case cases[] = {
      {"the fixture", [](ordered_json&) {}, "passes"},
      {"nothing at all", [](ordered_json& d) { d["sources"] = d["series"] = d["events"] = ordered_json::array(); },
       "passes"},
      {"version 2", [](ordered_json& d) { d["formatVersion"] = 2; },
       "World data format velmar.public-data version 2 is not supported by this VELMAR. Update VELMAR to read it."},
      {"a trailing blank", [](ordered_json& d) { d["format"] = "velmar.public-data "; },
       "World data format velmar.public-data  version 1 is not supported by this VELMAR. Update VELMAR to read it."},
      {"a day ahead", [](ordered_json& d) { d["generatedAt"] = kNow + 86'400'000; }, "passes"},
      {"a day and a millisecond ahead", [](ordered_json& d) { d["generatedAt"] = kNow + 86'400'001; },
       "World data was refused: it is dated in the future"},
  };
  expect_verdicts(cases);
}

// A list exactly at its limit goes on to the record checks, while one entry more is refused before
// them. The emptied source id tells the two apart, since its message can appear only once the size
// check has passed.
TEST(SnapshotChecks, TooManySeriesOrEventsAreRefusedBeforeAnyRecordIsLookedAt) {
  const std::string too_many = "World data was refused: it holds more series or events than VELMAR accepts";
  auto raw = read_snapshot_document(small_document().dump()).value();
  raw.sources[0].id.clear();  // would fail its check
  raw.events.assign(100'000, raw.events[0]);
  EXPECT_EQ(check_snapshot(raw, kNow), "World data was refused: source  has an empty, long or insecure field");
  raw.events.push_back(raw.events[0]);
  EXPECT_EQ(check_snapshot(raw, kNow), too_many);
  raw.generated_at = kNow + 86'400'001;
  EXPECT_EQ(check_snapshot(raw, kNow), "World data was refused: it is dated in the future") << "the date comes first";

  auto series = read_snapshot_document(small_document().dump()).value();
  series.series.assign(20'000, series.series[0]);
  // At the limit the size check passes, and the second copy is then refused for sharing its id
  // with the first.
  EXPECT_EQ(check_snapshot(series, kNow), "World data was refused: series treasury.par.10y appears twice");
  series.series.push_back(series.series[0]);
  EXPECT_EQ(check_snapshot(series, kNow), too_many);
}

// The limits apply to the bytes of a text, and the scheme is matched by exact, lower-case prefix
// with nothing required after it. The problems list is not looked at by the checks, so an overlong
// or empty entry there does no harm.
TEST(SnapshotChecks, Sources) {
  const std::string long_text(601, 'x');
  const Case cases[] = {
      {"600 bytes", [](ordered_json& d) { d["sources"][0]["citation"] = std::string(600, 'c'); }, "passes"},
      {"300 two-byte characters", [](ordered_json& d) {
         // Each appended pair of bytes is one character in UTF-8, so 300 rounds give 600 bytes.
         // Counting characters would pass this too, but would also let through texts of twice the
         // size.
         std::string text;
         for (int i = 0; i < 300; ++i) text += "\xC3\xA9";
         d["sources"][0]["license"] = text;
       },
       "passes"},
      {"601 bytes", [&](ordered_json& d) { d["sources"][0]["name"] = long_text; }, kSource},
      {"an empty license", [](ordered_json& d) { d["sources"][0]["license"] = ""; }, kSource},
      {"a url of just the scheme", [](ordered_json& d) { d["sources"][0]["url"] = "https://"; }, "passes"},
      {"a scheme in capitals", [](ordered_json& d) { d["sources"][0]["url"] = "HTTPS://treasury.example"; }, kSource},
      {"plain http terms", [](ordered_json& d) { d["sources"][0]["termsUrl"] = "http://treasury.example"; }, kSource},
      {"an empty id", [](ordered_json& d) { d["sources"][0]["id"] = ""; },
       "World data was refused: source  has an empty, long or insecure field"},
      {"long problems are not checked", [&](ordered_json& d) { d["sources"][0]["problems"] = {long_text, ""}; },
       "passes"},
      {"the same id twice", [](ordered_json& d) { d["sources"].push_back(small_source()); },
       "World data was refused: source treasury appears twice"},
      {"a duplicate source before any series problem", [](ordered_json& d) {
         // Both a source and a series are broken here; the source is reported because the whole
         // source list is checked before the first series.
         d["sources"].push_back(small_source());
         d["series"][0]["points"] = ordered_json::array();
       },
       "World data was refused: source treasury appears twice"},
  };
  expect_verdicts(cases);
}

// Series and event ids live in separate sets, so the two kinds may share an id. The count is
// printed without separators, as in 200001, and it is tested before values and dates. Times may be
// negative, since only their order matters: -9 before -5 is fine.
TEST(SnapshotChecks, Series) {
  const Case cases[] = {
      {"an empty unit", [](ordered_json& d) { d["series"][0]["unit"] = ""; }, kSeries},
      {"a long region", [](ordered_json& d) { d["series"][0]["region"] = std::string(601, 'r'); }, kSeries},
      {"a source named later", [](ordered_json& d) {
         // The series names "ecb" although that source is second in the list, which works because
         // all source ids are collected before any series is checked.
         d["series"][0]["sourceId"] = "ecb";
         d["sources"].push_back(small_source("ecb"));
       },
       "passes"},
      {"an unknown source", [](ordered_json& d) { d["series"][0]["sourceId"] = "ecb"; },
       "World data was refused: series treasury.par.10y names an unknown source"},
      {"an event id may be a series id", [](ordered_json& d) { d["events"][0]["id"] = "treasury.par.10y"; }, "passes"},
      {"the same id twice", [](ordered_json& d) { d["series"].push_back(small_series()); },
       "World data was refused: series treasury.par.10y appears twice"},
      {"one point", [](ordered_json& d) { d["series"][0]["points"] = points(1); }, "passes"},
      {"no points", [](ordered_json& d) { d["series"][0]["points"] = ordered_json::array(); },
       "World data was refused: series treasury.par.10y has 0 values"},
      {"200,000 points", [](ordered_json& d) { d["series"][0]["points"] = points(200'000); }, "passes"},
      {"200,001 points", [](ordered_json& d) { d["series"][0]["points"] = points(200'001); },
       "World data was refused: series treasury.par.10y has 200001 values"},
      {"two points at one time", [](ordered_json& d) { d["series"][0]["points"] = {{5, 1.0}, {5, 2.0}}; },
       "World data was refused: series treasury.par.10y has dates out of order"},
      {"negative times", [](ordered_json& d) { d["series"][0]["points"] = {{-9, 1.0}, {-5, 2.0}}; }, "passes"},
  };
  expect_verdicts(cases);
}

// An empty optional text passes where an empty required one fails. Every fault of an event, a
// repeated id included, gives the same "malformed" message, so these cases cannot tell which
// condition failed.
TEST(SnapshotChecks, Events) {
  const Case cases[] = {
      {"an empty detail", [](ordered_json& d) { d["events"][0]["detail"] = ""; }, "passes"},
      {"600-byte unit", [](ordered_json& d) { d["events"][0]["unit"] = std::string(600, 'u'); }, "passes"},
      {"601-byte detail", [](ordered_json& d) { d["events"][0]["detail"] = std::string(601, 'd'); }, kEvent},
      {"an empty kind", [](ordered_json& d) { d["events"][0]["kind"] = ""; }, kEvent},
      {"a long title", [](ordered_json& d) { d["events"][0]["title"] = std::string(601, 't'); }, kEvent},
      {"an unknown source", [](ordered_json& d) { d["events"][0]["sourceId"] = "bls"; }, kEvent},
      {"the same id twice", [](ordered_json& d) { d["events"].push_back(small_event()); }, kEvent},
      {"an empty id", [](ordered_json& d) { d["events"][0]["id"] = ""; }, "World data was refused: event  is malformed"},
      {"series first", [](ordered_json& d) {
         // With an event and a series both broken, the series message wins because events are
         // checked last.
         d["events"][0]["kind"] = "";
         d["series"][0]["title"] = "";
       },
       kSeries},
  };
  expect_verdicts(cases);
}

// Text cannot carry a value outside the doubles (the reader refuses 1e400), so these are records.
TEST(SnapshotChecks, ValuesThatAreNotNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto raw = read_snapshot_document(small_document().dump()).value();
  // Carries two faults: time 4 follows 5, and the last value is NaN. The value message shows that
  // all values are tested before the dates are compared.
  raw.series[0].points = {{5, 1.0}, {4, 1.0}, {6, nan}};
  EXPECT_EQ(check_snapshot(raw, kNow), "World data was refused: series treasury.par.10y has a value that is not a number")
      << "every value before any time";
  // The series has to be valid again, or its refusal would hide the event's.
  raw.series[0].points = {{5, 1.0}};
  raw.events[0].value = -inf;
  EXPECT_EQ(check_snapshot(raw, kNow), kEvent);
  // A finite value in the same field passes, which shows that the infinity alone caused the
  // refusal.
  raw.events[0].value = 2.5;
  EXPECT_EQ(check_snapshot(raw, kNow), std::nullopt);
}

}  // namespace
}  // namespace velmar::public_data
