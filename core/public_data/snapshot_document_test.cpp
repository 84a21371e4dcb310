/*
 * Pins down what the snapshot reader accepts and the messages it gives for the rest. Structural
 * cases edit the fixture as a JSON value and dump it; faults that such a value cannot carry, such
 * as a repeated key or broken UTF-8, are made by editing the dumped text. Accepted documents are
 * compared member by member, refused ones by their message prefix, reason and position. Content
 * rules such as id uniqueness are not tested here.
 */
#include "public_data/snapshot_document.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "public_data/testing/snapshot_fixture.hpp"

namespace velmar::public_data {
namespace {

using nlohmann::ordered_json;
using testing::small_document;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives "read" on success, so that a document accepted by mistake shows up as a plain text
// mismatch.
std::string read_error(std::string_view body) {
  auto read = read_snapshot_document(body);
  return read ? "read" : read.error();
}

// The untouched fixture is read first to fix the defaults: absent problems become an empty list,
// absent summary and detail become nullopt. An edited copy is then read in both forms against one
// set of expectations.
TEST(SnapshotDocument, ReadsObjectAndArrayFormsAlikeWhateverTheUnknownKeysHold) {
  auto plain = read_snapshot_document(small_document().dump());
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->format, "velmar.public-data");
  ASSERT_EQ(plain->sources.size(), 1u);
  EXPECT_EQ(plain->sources[0].last_success_at, testing::kNow - 3'600'000);
  EXPECT_TRUE(plain->sources[0].problems.empty());
  EXPECT_EQ(plain->sources[0].summary, std::nullopt);
  ASSERT_EQ(plain->series[0].points.size(), 2u);
  EXPECT_EQ(plain->series[0].points[1], (RawPoint{testing::kNow - 86'400'000, 4.5}));
  EXPECT_EQ(plain->series[0].frequency, Frequency::daily);
  EXPECT_EQ(plain->events[0].detail, std::nullopt);

  ordered_json doc = small_document();
  doc["extra"] = {{"nested", {1, 2}}};
  // Null in an optional field reads like an absent one, and here it replaces the time that the
  // fixture supplies.
  doc["sources"][0]["lastSuccessAt"] = nullptr;
  // The nested braces build the object {"stale": null}, a second way to write a variant besides
  // the bare string "stale".
  doc["sources"][0]["status"] = {{"stale", nullptr}};
  doc["sources"][0]["unknown"] = nullptr;
  doc["series"][0]["frequency"] = {{"weekly", nullptr}};
  doc["series"][0]["more"] = ordered_json::array({ordered_json::object()});
  // The ten elements follow the field order in event_reader, including the optional ones at the
  // end: detail is a text, value the integer 3 and unit null.
  doc["events"][0] = ordered_json::array(
      {"fomc-1", "treasury", testing::kNow - 7'200'000, true, "FOMC", "fomc", true, "a detail", 3, nullptr});
  // Assembled after the edits, so both forms carry the same content. The order is that of
  // snapshot_reader, and the sources and series inside remain objects, which shows that the forms
  // can be mixed.
  const ordered_json as_array = ordered_json::array(
      {doc["format"], doc["formatVersion"], doc["generatedAt"], doc["sources"], doc["series"], doc["events"]});
  for (const ordered_json& form : {doc, as_array}) {
    auto read = read_snapshot_document(form.dump());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->sources[0].last_success_at, std::nullopt);
    EXPECT_EQ(read->sources[0].status, SourceStatus::stale);
    EXPECT_EQ(read->series[0].frequency, Frequency::weekly);
    EXPECT_EQ(read->events[0].detail, "a detail");
    EXPECT_EQ(read->events[0].value, 3.0) << "an integer value reads as a double";
    EXPECT_TRUE(read->events[0].all_day);
  }
}

// Matching is exact, so "Daily" is not daily. The text "other" is not among the named ones either
// and arrives at Frequency::other through the fallback.
TEST(SnapshotDocument, AnyFrequencyOutsideTheFiveNamedReadsAsOther) {
  for (const auto& [text, expected] : std::initializer_list<std::pair<ordered_json, Frequency>>{
           {"monthly", Frequency::monthly}, {"changes", Frequency::changes}, {"Daily", Frequency::other},
           {"hourly", Frequency::other}, {"other", Frequency::other}, {"", Frequency::other}}) {
    ordered_json doc = small_document();
    doc["series"][0]["frequency"] = text;
    auto read = read_snapshot_document(doc.dump());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->series[0].frequency, expected) << text.dump();
  }
}

// Each edit breaks the shape or the type of one place, apart from the first, which removes two
// keys to show that the earlier field of the reader is named.
TEST(SnapshotDocument, ReadingErrorsRefuseTheDocumentWithTheReadersMessage) {
  using Edit = std::function<void(ordered_json&)>;
  // The message is only a fragment, because the position that follows it depends on the length of
  // the text before the fault.
  struct Case {
    std::string_view name;
    Edit edit;
    std::string_view message;
  };
  const Case cases[] = {
      {"two keys missing: the first of the table", [](ordered_json& d) { d.erase("series"), d.erase("events"); },
       "missing field `series`"},
      {"null for a required text", [](ordered_json& d) { d["series"][0]["title"] = nullptr; },
       "invalid type: null, expected a string"},
      {"null problems", [](ordered_json& d) { d["sources"][0]["problems"] = nullptr; },
       "invalid type: null, expected a sequence"},
      {"a point value of null", [](ordered_json& d) { d["series"][0]["points"][0][1] = nullptr; },
       "invalid type: null, expected f64"},
      {"a point time with a fraction", [](ordered_json& d) { d["series"][0]["points"][0][0] = 1.5; },
       "invalid type: floating point `1.5`, expected i64"},
      {"a point of three elements", [](ordered_json& d) { d["series"][0]["points"][0].push_back(1); },
       "invalid length 3, expected fewer elements in array"},
      {"a point of one element", [](ordered_json& d) { d["series"][0]["points"][0].erase(1); },
       "invalid length 1, expected a tuple of size 2"},
      {"a status in capitals", [](ordered_json& d) { d["sources"][0]["status"] = "OK"; },
       "unknown variant `OK`, expected one of `ok`, `stale`, `failed`"},
      {"a negative format version", [](ordered_json& d) { d["formatVersion"] = -1; },
       "invalid value: integer `-1`, expected u32"},
      {"a frequency that is not a string", [](ordered_json& d) { d["series"][0]["frequency"] = 1; },
       "invalid type: integer `1`"},
      {"a revises text", [](ordered_json& d) { d["series"][0]["revises"] = "false"; },
       "invalid type: string \"false\", expected a boolean"},
      {"not an object", [](ordered_json& d) { d = "snapshot"; }, "expected struct RawSnapshot"},
  };
  for (const Case& c : cases) {
    ordered_json doc = small_document();
    c.edit(doc);
    const std::string error = read_error(doc.dump());
    EXPECT_THAT(error, StartsWith("World data is not a valid snapshot: ")) << c.name;
    EXPECT_THAT(error, HasSubstr(c.message)) << c.name;
    EXPECT_THAT(error, HasSubstr(" at line 1 column ")) << c.name;
  }
}

TEST(SnapshotDocument, TextLevelErrorsNameTheirPlace) {
  ordered_json doc = small_document();
  doc.erase("events");
  const std::string body = doc.dump();
  // That a key is missing is known only once the object closes. The closing brace is the last
  // byte, so the column equals the length of the body.
  EXPECT_EQ(read_error(body), "World data is not a valid snapshot: missing field `events` at line 1 column " +
                                  std::to_string(body.size()));

  std::string twice = small_document().dump();
  // Puts a second id in front of the first "name" key; the 6 counts the four letters and both
  // quotes. It is done on the text because assigning a key twice in a JSON value would just
  // overwrite it.
  twice.replace(twice.find(R"("name")"), 6, R"("id":"again","name")");
  EXPECT_THAT(read_error(twice), HasSubstr("duplicate field `id` at line 1 column "));

  std::string repeated_unknown = small_document().dump();
  // Position 1 is right behind the opening brace, so both copies of the unknown key belong to the
  // top-level object.
  repeated_unknown.insert(1, R"("x":1,"x":2,)");
  EXPECT_EQ(read_error(repeated_unknown), "read") << "only known keys count as repeated";

  // White space after the document is allowed, whereas any other character there, as in the next
  // case, makes it invalid.
  EXPECT_THAT(read_error(small_document().dump() + "\n \t"), "read");
  EXPECT_THAT(read_error(small_document().dump() + " x"), StartsWith("World data is not a valid snapshot: "));
  std::string huge = small_document().dump();
  // Written into the text because a double cannot hold 1e400.
  huge.replace(huge.find("4.5"), 3, "1e400");
  EXPECT_THAT(read_error(huge), StartsWith("World data is not a valid snapshot: ")) << "beyond the doubles";
  std::string not_utf8 = small_document().dump();
  // The byte C3 opens a two-byte sequence, but 28 is no continuation byte, so the text is not
  // UTF-8. The change comes after the dump, which would itself throw on such a string.
  not_utf8.replace(not_utf8.find("Rates"), 5, "Rat\xC3\x28s");
  EXPECT_THAT(read_error(not_utf8), StartsWith("World data is not a valid snapshot: "));
}

}  // namespace
}  // namespace velmar::public_data
