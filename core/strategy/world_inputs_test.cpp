/*
 * Tests how World data is read and written, with refusals compared by their exact message.
 * series_text appends keys to a minimal valid series; where a key is already there, the parsed
 * value holds the later one, so a case can override a field without a second template.
 * series_error turns a result into one string, so an unexpected acceptance shows up as a text
 * difference.
 */
#include "strategy/world_inputs.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "support/json_decode.hpp"
#include "support/json_reader.hpp"

namespace velmar::strategy {
namespace {

using support::Json;

Json parse(std::string_view text) { return support::parse_json(text).value(); }

// The %s is a plain marker that series_text replaces; no printf formatting takes place. It stands
// after the last field, so non-empty extra text must begin with a comma.
constexpr const char* kSeries =
    R"({"id":"treasury.par.10y","title":"T","unit":"U","revises":false,"sourceName":"S","license":"L",)"
    R"("knownUntil":0,"points":[]%s})";

std::string series_text(std::string_view extra) {
  std::string out = kSeries;
  out.replace(out.find("%s"), 2, extra);
  return out;
}

std::string series_error(const Json& value) {
  auto r = WorldSeriesInput::from_json(value);
  return r ? "accepted" : r.error();
}

TEST(WorldInputs, SeriesRuleIsOptional) {
  auto plain = WorldSeriesInput::from_json(parse(series_text("")));
  auto null_rule = WorldSeriesInput::from_json(parse(series_text(R"(,"rule":null)")));
  // The unknown key extra is ignored, even though it holds a nested value.
  auto with_rule = WorldSeriesInput::from_json(parse(series_text(R"(,"rule":"x","extra":[1,{}])")));
  // The array form holds the eight required fields in reader order and leaves off the optional
  // rule.
  auto array = WorldSeriesInput::from_json(parse(R"(["treasury.par.10y","T","U",false,"S","L",0,[]])"));
  // Fatal, because the results are dereferenced from here on.
  ASSERT_TRUE(plain && null_rule && with_rule && array);
  EXPECT_TRUE(plain->points.empty());
  EXPECT_EQ(plain->rule, std::nullopt);
  EXPECT_EQ(*plain, *null_rule);
  EXPECT_EQ(*plain, *array);
  EXPECT_EQ(with_rule->rule, "x");
  EXPECT_FALSE(plain->to_json().contains("rule"));
  EXPECT_EQ(with_rule->to_json()["rule"], "x");
}

TEST(WorldInputs, SeriesRefusals) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Eight or nine array elements are accepted, so ten is too many and seven too few. Nothing is
  // converted between types: 1.5 is not cut to an integer, the string "1" is not a number and 0 is
  // not false.
  const Case cases[] = {
      {R"(["a","T","U",false,"S","L",0,[],null,1])", "invalid length 10, expected fewer elements in array"},
      {R"(["a","T","U",false,"S","L",0])", "invalid length 7, expected struct WorldSeriesInput with 9 elements"},
      {series_text(R"(,"knownUntil":1.5)"), "invalid type: floating point `1.5`, expected i64"},
      {series_text(R"(,"knownUntil":"1")"), "invalid type: string \"1\", expected i64"},
      {series_text(R"(,"revises":"false")"), "invalid type: string \"false\", expected a boolean"},
      {series_text(R"(,"revises":0)"), "invalid type: integer `0`, expected a boolean"},
      {series_text(R"(,"points":[[1]])"), "invalid length 1, expected a tuple of size 2"},
      {series_text(R"(,"points":[[1,2,3]])"), "invalid length 3, expected fewer elements in array"},
      {series_text(R"(,"points":[[1,null]])"), "invalid type: null, expected f64"},
      {series_text(R"(,"points":[{"time":1,"value":2}])"), "invalid type: map, expected a tuple of size 2"},
      {"5", "invalid type: integer `5`, expected struct WorldSeriesInput"},
  };
  for (const Case& c : cases) EXPECT_EQ(series_error(parse(c.text)), c.message) << c.text;
  // A key given twice can only be seen in text.
  auto twice = support::decode::from_text(world_inputs_reader,
                                          R"({"source":"s","source":"t","snapshotSha256":"h","generatedAt":0,"series":[]})");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message, "duplicate field `source`");
}

TEST(WorldInputs, PointsAndNonFiniteValues) {
  // A negative knownUntil is accepted, and the second points key replaces the empty list of the
  // base text.
  auto ok = WorldSeriesInput::from_json(parse(series_text(R"(,"knownUntil":-5,"points":[[86400000,1]])")));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->known_until, -5);
  EXPECT_EQ(ok->points, (std::vector<composition::WorldPoint>{{86'400'000, 1.0}}));
  WorldSeriesInput bad = *ok;
  // Infinity is written as null, and null is no f64: writing succeeds, but the written value can
  // no longer be read.
  bad.points[0].value = std::numeric_limits<double>::infinity();
  const Json written = bad.to_json();
  EXPECT_TRUE(written["points"][0][1].is_null());
  EXPECT_FALSE(WorldSeriesInput::from_json(written));
}

TEST(WorldInputs, CalendarRoundTrip) {
  auto empty = EventCalendar::from_json(parse(R"(["s","h",1,2,3,[]])"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->events.empty());
  EventCalendar calendar{"s", "h", 1, 2, 3, {{10, "fomc", "FOMC statement"}}};
  EXPECT_EQ(EventCalendar::from_json(calendar.to_json()), calendar);
  // Here revises is true and rule is set, unlike in the base text, so losing either on the way
  // would break the equality.
  WorldInputs inputs{"s", "h", 7, {{"id", "t", "u", true, "n", "l", 9, {{0, 1.5}}, "rule"}}};
  EXPECT_EQ(WorldInputs::from_json(inputs.to_json()), inputs);
  EXPECT_EQ(CalendarEvent::from_json(parse("[1,\"k\"]")).error(),
            "invalid length 2, expected struct CalendarEvent with 3 elements");
}

}  // namespace
}  // namespace velmar::strategy
