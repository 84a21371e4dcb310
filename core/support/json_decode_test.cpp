/*
 * Checks record decoding from both ends: the values that come out and the exact wording of each
 * refusal. Readers are built once as constants at namespace scope, next to the structs they fill,
 * and the larger ones refer to smaller ones. Most tests go through from_value with a parsed
 * snippet, which sees no duplicate keys and gives no place. Those that need duplicates, lines or
 * columns go through from_text, and the last test covers the command argument wrappers.
 */
#include "support/json_decode.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/json_reader.hpp"

namespace velmar::support::decode {
namespace {

// A snippet that fails to parse is recorded as a test failure and replaced by null, so the calling
// test goes on instead of dereferencing an empty result.
Json J(std::string_view text) {
  auto v = parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Json();
}

// Run settings: exact keys.
struct EventWindow {
  std::uint32_t before = 0, after = 0;
};
// The initializers matter: an optional field that is missing from the input keeps the value given
// here.
struct BacktestSettings {
  double initial_capital = 0, fee_pct = 0, slippage_pct = 0, holdout_pct = 0;
  std::optional<std::int64_t> holdout_from;
  std::optional<EventWindow> event_window;
};
// Duplicates are left at the default policy, refuse, but that has an effect only when the value is
// read from text.
const auto event_window_reader =
    record<EventWindow>("EventWindow", KeyPolicy{UnknownKeys::refuse}, field("beforeMinutes", &EventWindow::before, u32),
                        field("afterMinutes", &EventWindow::after, u32));
// Two kinds of optional are at work. optional_field allows the key to be missing, while wrapping
// the reader in optional allows null. holdoutPct has only the first, so it may be left out but not
// set to null; the last two fields have both. The order of the fields is also their order in the
// array form, so moving one changes which element it reads. ref stores a pointer, so
// event_window_reader has to live as long as this reader.
const auto settings_reader = record<BacktestSettings>(
    "BacktestSettings", KeyPolicy{UnknownKeys::refuse}, field("initialCapital", &BacktestSettings::initial_capital, f64),
    field("feePct", &BacktestSettings::fee_pct, f64), field("slippagePct", &BacktestSettings::slippage_pct, f64),
    optional_field("holdoutPct", &BacktestSettings::holdout_pct, f64),
    optional_field("holdoutFrom", &BacktestSettings::holdout_from, optional(i64)),
    optional_field("eventWindow", &BacktestSettings::event_window, optional(ref(event_window_reader))));

// Expects a refusal and returns its message without the path. An unexpected success is recorded as
// a failure and gives an empty text, so the caller's comparison fails as well.
std::string settings_error(std::string_view text) {
  auto r = from_value(settings_reader, J(text));
  EXPECT_FALSE(r) << text;
  return r ? std::string() : r.error().message;
}

TEST(RecordDecoder, BacktestSettingsForms) {
  auto a = from_value(settings_reader, J(R"({"initialCapital": 10000, "feePct": 0.1, "slippagePct": 0.05})"));
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->initial_capital, 10000.0);
  EXPECT_EQ(a->fee_pct, 0.1);
  EXPECT_EQ(a->holdout_pct, 0.0);
  EXPECT_FALSE(a->holdout_from);
  // Three elements suffice for a record of six fields, because the remaining three are optional
  // and keep their defaults.
  auto b = from_value(settings_reader, J("[10000, 0.1, 0.05]"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->slippage_pct, 0.05);
  // By position, null fills holdoutFrom and the inner array is read as an EventWindow in its own
  // array form, giving before 60 and after 240.
  auto c = from_value(settings_reader, J(R"([1, 0, 0, 0, null, [60, 240]])"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->event_window->after, 240u);
}

TEST(RecordDecoder, MessageForms) {
  struct Case { const char* text; const char* message; };
  // The length cases show two different texts. Too few elements names the record and its full
  // field count, counting optional fields too, so [1, 2] is told of 6 although 3 would do. Too
  // many is noticed only after the known fields have been read, so a bad element is reported ahead
  // of the surplus. For integer fields, 3.0 and 1e3 are refused as floats though both are whole,
  // and 9223372036854775808 is one past the int64 maximum.
  const Case cases[] = {
      {"[1, 2]", "invalid length 2, expected struct BacktestSettings with 6 elements"},
      {"[1, 2, 3, 4, null, null, 7]", "invalid length 7, expected fewer elements in array"},
      {R"({"feePct": 0, "slippagePct": 0})", "missing field `initialCapital`"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "x": 1})",
       "unknown field `x`, expected one of `initialCapital`, `feePct`, `slippagePct`, `holdoutPct`, `holdoutFrom`, `eventWindow`"},
      {R"({"initialCapital": "1", "feePct": 0, "slippagePct": 0})", "invalid type: string \"1\", expected f64"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "holdoutPct": null})", "invalid type: null, expected f64"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "holdoutFrom": 1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "holdoutFrom": 3.0})",
       "invalid type: floating point `3.0`, expected i64"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "holdoutFrom": 1e3})",
       "invalid type: floating point `1000.0`, expected i64"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "holdoutFrom": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "eventWindow": {"beforeMinutes": 1}})",
       "missing field `afterMinutes`"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "eventWindow": {"beforeMinutes": 1, "afterMinutes": 2, "z": 0}})",
       "unknown field `z`, expected `beforeMinutes` or `afterMinutes`"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "eventWindow": [60]})",
       "invalid length 1, expected struct EventWindow with 2 elements"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "eventWindow": [60, 240, 0]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "eventWindow": [-1, 2]})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "eventWindow": [4294967296, 2]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "eventWindow": [true, 2]})",
       "invalid type: boolean `true`, expected u32"},
      {R"({"initialCapital": 1, "feePct": 0, "slippagePct": 0, "eventWindow": 5})",
       "invalid type: integer `5`, expected struct EventWindow"},
      {"null", "invalid type: null, expected struct BacktestSettings"},
      {"\"x\\\"y\"", "invalid type: string \"x\\\"y\", expected struct BacktestSettings"},
      {"true", "invalid type: boolean `true`, expected struct BacktestSettings"},
      {"-5", "invalid type: integer `-5`, expected struct BacktestSettings"},
      {"3.5", "invalid type: floating point `3.5`, expected struct BacktestSettings"},
  };
  // The input is printed on a mismatch, since several rows differ in only one value.
  for (const auto& c : cases) EXPECT_EQ(settings_error(c.text), c.message) << c.text;
}

// Import spec: TimestampFormat variants and exact-keys ImportSpec.
enum class TimestampFormat { unix_millis, rfc3339 };
struct ImportSpec {
  std::string symbol, venue, base, quote;
  std::uint32_t interval = 0;
  TimestampFormat format = TimestampFormat::unix_millis;
  std::string source;
};
// The names are matched exactly, in the order listed, and that same order appears in the message
// for an unknown name.
const auto timestamp_format_reader =
    variant<TimestampFormat>({{"unix_millis", TimestampFormat::unix_millis}, {"rfc3339", TimestampFormat::rfc3339}});
// All seven fields are required. The timestamp reader is copied into the field here rather than
// held through ref, so this reader does not depend on the original afterwards.
const auto spec_reader = record<ImportSpec>(
    "ImportSpec", KeyPolicy{UnknownKeys::refuse}, field("symbol", &ImportSpec::symbol, string),
    field("venue", &ImportSpec::venue, string), field("baseCurrency", &ImportSpec::base, string),
    field("quoteCurrency", &ImportSpec::quote, string), field("intervalSeconds", &ImportSpec::interval, u32),
    field("timestampFormat", &ImportSpec::format, timestamp_format_reader), field("source", &ImportSpec::source, string));

TEST(RecordDecoder, VariantsOneTwoMany) {
  auto r = from_value(spec_reader, J(R"(["BTCUSDT","UNVERIFIED","BTC","USDT",60,"rfc3339","User-provided CSV"])"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->format, TimestampFormat::rfc3339);
  // A variant may also be written as an object with a single key whose value is null; it must give
  // the same result as the plain text.
  auto o = from_value(spec_reader, J(R"(["BTCUSDT","UNVERIFIED","BTC","USDT",60,{"rfc3339":null},"s"])"));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->format, TimestampFormat::rfc3339);
  // Matching is case-sensitive, so RFC3339 is unknown although rfc3339 is listed.
  auto bad = from_value(timestamp_format_reader, J(R"("RFC3339")"));
  EXPECT_EQ(bad.error().message, "unknown variant `RFC3339`, expected `unix_millis` or `rfc3339`");
  EXPECT_EQ(from_value(timestamp_format_reader, J("5")).error().message,
            "invalid type: integer `5`, expected string or map");
  // The key is a known name, yet the payload is refused first: an object form must carry null, and
  // that is checked before the name is looked up.
  EXPECT_EQ(from_value(timestamp_format_reader, J(R"({"rfc3339": 1})")).error().message,
            "invalid type: integer `1`, expected unit");
  // Three names switch the message from "or" to the "one of" list, and the single name below drops
  // both.
  enum class Status { ok, stale, failed };
  auto status = variant<Status>({{"ok", Status::ok}, {"stale", Status::stale}, {"failed", Status::failed}});
  EXPECT_EQ(from_value(status, J(R"("OK")")).error().message, "unknown variant `OK`, expected one of `ok`, `stale`, `failed`");
  auto one = variant<Status>({{"ok", Status::ok}});
  EXPECT_EQ(from_value(one, J(R"("no")")).error().message, "unknown variant `no`, expected `ok`");
  enum class Freq { daily, other };
  // With a catch-all given, a name that matches nothing becomes that variant instead of an error.
  // It covers names only; a number would still be refused as a wrong type.
  auto freq = variant<Freq>({{"daily", Freq::daily}}, Freq::other);
  EXPECT_EQ(*from_value(freq, J(R"("Daily")")), Freq::other);
  // The unknown key is reported although all required fields are missing too, because keys are
  // checked while walking the object and missing fields only afterwards.
  EXPECT_EQ(from_value(spec_reader, J(R"({"symbols": 1})")).error().message,
            "unknown field `symbols`, expected one of `symbol`, `venue`, `baseCurrency`, `quoteCurrency`, "
            "`intervalSeconds`, `timestampFormat`, `source`");
  // 4294967296 is one above the uint32_t maximum, so it is refused rather than wrapped to 0.
  EXPECT_EQ(from_value(spec_reader, J(R"(["a","b","c","d",4294967296,"rfc3339","s"])")).error().message,
            "invalid value: integer `4294967296`, expected u32");
}

// Graph document: unknown keys ignored, later duplicate wins, integers as floats, params a map.
struct Viewport { double x = 0, y = 0, zoom = 1; };
// params starts as an empty object, not null, so a node without that key still holds a map.
struct GraphNode { std::string id, kind; double x = 0, y = 0; Json params = Json::object(); };
struct GraphDocument { std::uint32_t format_version = 0; std::vector<GraphNode> nodes; std::vector<Json> edges; Viewport viewport; };
// Under last_wins a record does not look at the duplicates recorded by the parser, so a repeated
// key is not an error.
const KeyPolicy graph_keys{UnknownKeys::ignore, DuplicateFields::last_wins};
const auto viewport_reader = record<Viewport>("Viewport", graph_keys, field("x", &Viewport::x, f64),
                                              field("y", &Viewport::y, f64), field("zoom", &Viewport::zoom, f64));
// params may be missing, but when present it must be an object; its reader is not wrapped in
// optional, so null is refused.
const auto node_reader = record<GraphNode>("GraphNode", graph_keys, field("id", &GraphNode::id, string),
                                           field("kind", &GraphNode::kind, string), field("x", &GraphNode::x, f64),
                                           field("y", &GraphNode::y, f64), optional_field("params", &GraphNode::params, map));
// Nodes are decoded into structs, while edges are kept as raw JSON with no check of their shape.
// Both must be present, though either may be an empty array.
const auto document_reader = record<GraphDocument>(
    "GraphDocument", graph_keys, field("formatVersion", &GraphDocument::format_version, u32),
    field("nodes", &GraphDocument::nodes, array_of(ref(node_reader))), field("edges", &GraphDocument::edges, array_of(any)),
    optional_field("viewport", &GraphDocument::viewport, ref(viewport_reader)));

TEST(RecordDecoder, GraphDocumentRules) {
  // The fourth element is absent, so viewport keeps its own initializers, including a zoom of 1
  // rather than 0.
  auto d = from_value(document_reader, J(R"([1,[],[]])"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->viewport.zoom, 1.0);
  EXPECT_EQ(from_value(document_reader, J(R"([1,[],[],{"x":0,"y":0,"zoom":1},5])")).error().message,
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(from_value(document_reader, J(R"([1,[]])")).error().message,
            "invalid length 2, expected struct GraphDocument with 4 elements");
  // The two forms can be mixed within one array. The first node gives four values by position and
  // leaves out params; the second uses keys and carries color, which the policy skips. The
  // integers 10 and 20 are accepted for the double fields.
  auto n = from_value(document_reader, J(R"({"formatVersion":1,"nodes":[["a","k",10,20],{"id":"b","kind":"k","x":1,"y":2,"color":3}],"edges":[]})"));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->nodes[0].x, 10.0);
  EXPECT_TRUE(n->nodes[1].params.empty());
  EXPECT_EQ(from_value(document_reader, J(R"({"formatVersion":1.0,"nodes":[],"edges":[]})")).error().message,
            "invalid type: floating point `1.0`, expected u32");
  EXPECT_EQ(from_value(document_reader, J(R"({"formatVersion":"1","nodes":[],"edges":[]})")).error().message,
            "invalid type: string \"1\", expected u32");
  // The second node field x is missing from element 0 of nodes. The path leads to the object that
  // lacks the field, so it has two steps, the key nodes and the index 0, and none for x itself.
  auto missing = from_value(document_reader, J(R"({"formatVersion":1,"nodes":[{"id":"a","kind":"k","y":1}],"edges":[]})"));
  EXPECT_EQ(missing.error().message, "missing field `x`");
  ASSERT_EQ(missing.error().path.size(), 2u);
  EXPECT_EQ(missing.error().path[0].key, "nodes");
  EXPECT_EQ(missing.error().path[1].index, 0u);
  EXPECT_EQ(from_value(document_reader, J(R"({"formatVersion":1,"nodes":[{"id":"a","kind":"k","x":1,"y":1,"params":null}],"edges":[]})"))
                .error().message,
            "invalid type: null, expected a map");
  EXPECT_EQ(from_value(document_reader, J(R"({"formatVersion":1,"nodes":{},"edges":[]})")).error().message,
            "invalid type: map, expected a sequence");
  // The later of two keys counts, also from text.
  auto t = from_text(document_reader, R"({"formatVersion":1,"formatVersion":2,"nodes":[],"edges":[]})");
  // The same input under the refuse policy would fail before any field was read; here both keys
  // are tolerated and the value 2 remains.
  ASSERT_TRUE(t) << t.error().text();
  EXPECT_EQ(t->format_version, 2u);
}

// Parts 11.110 / 11.120: skipped unknown keys, refused duplicates, pairs, places in the text.
struct Series {
  // Defaults serve only as starting values for the required fields; rule is the one member that
  // may stay unset after a successful read.
  std::string id;
  bool revises = false;
  std::vector<std::pair<std::int64_t, double>> points;
  std::optional<std::string> rule;
};
// Each point is a two-element array of an integer and a number. The first must be a JSON integer,
// while the second accepts integers and converts them.
const auto series_reader = record<Series>(
    "WorldSeriesInput", KeyPolicy{UnknownKeys::ignore, DuplicateFields::refuse}, field("id", &Series::id, string),
    field("revises", &Series::revises, boolean), field("points", &Series::points, array_of(pair_of(i64, f64))),
    optional_field("rule", &Series::rule, optional(string)));

TEST(RecordDecoder, PointsAndDuplicates) {
  // The value under extra is skipped without being decoded, so its mixed contents don't matter,
  // and the integer 1 arrives as the double 1.0.
  auto s = from_value(series_reader, J(R"({"id":"a","revises":false,"points":[[86400000,1]],"extra":[1,{}]})"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->points[0].second, 1.0);
  EXPECT_FALSE(s->rule);
  EXPECT_EQ(*from_value(series_reader, J(R"(["a",true,[],"x"])"))->rule, "x");
  // The pair reader takes the first element before it notices that the second is absent, so the
  // length it reports is 1.
  EXPECT_EQ(from_value(series_reader, J(R"(["a",true,[[1]]])")).error().message,
            "invalid length 1, expected a tuple of size 2");
  // A surplus is reported only after both elements have been read successfully, with the actual
  // length of 3.
  EXPECT_EQ(from_value(series_reader, J(R"(["a",true,[[1,2,3]]])")).error().message,
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(from_value(series_reader, J(R"(["a",true,[[1,null]]])")).error().message, "invalid type: null, expected f64");
  EXPECT_EQ(from_value(series_reader, J(R"(["a",true,[{"time":1,"value":2}]])")).error().message,
            "invalid type: map, expected a tuple of size 2");
  EXPECT_EQ(from_value(series_reader, J(R"(["a","false",[]])")).error().message,
            "invalid type: string \"false\", expected a boolean");
  EXPECT_EQ(from_value(series_reader, J(R"(["a",true,[],5])")).error().message,
            "invalid type: integer `5`, expected a string");
  // The second id stands on the second line, which shows that the place comes from the repeated
  // key and not from the first one or from the end of the object.
  auto dup = from_text(series_reader, "{\"id\":\"a\",\n\"id\":\"b\",\"revises\":true,\"points\":[]}");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message, "duplicate field `id`");
  EXPECT_EQ(dup.error().line, 2u);
  // Duplicates are refused only for keys the record knows. z is not a field, so its repetition
  // passes, just as a single z would.
  auto unknown_twice = from_text(series_reader, R"({"id":"a","z":1,"z":2,"revises":true,"points":[]})");
  EXPECT_TRUE(unknown_twice) << unknown_twice.error().text();
  auto missing = from_text(series_reader, "{\"id\":\"a\",\n \"revises\":true}");
  ASSERT_FALSE(missing);
  // A missing field is placed at the end of the object that lacks it: column 16 of the second line
  // is the closing brace.
  EXPECT_EQ(missing.error().text(), "missing field `points` at line 2 column 16");
  auto deep = from_text(series_reader, "{\"id\":\"a\",\"revises\":true,\"points\":[[1,2],\n[3.5,4]]}");
  ASSERT_FALSE(deep);
  // The path leads to points, then index 1, then index 0. The value 3.5 fills columns 2 to 4, and
  // the reported column 5 is the comma right after it.
  EXPECT_EQ(deep.error().text(), "invalid type: floating point `3.5`, expected i64 at line 2 column 5");
}

TEST(RecordDecoder, DebugStringEscapes) {
  EXPECT_EQ(debug_string("a\"b\\c\n\t\r"), R"("a\"b\\c\n\t\r")");
  // The length is passed explicitly because the text begins with a zero byte, at which a plain C
  // string would end. Zero has its own short escape, while 1 and 7f take the hexadecimal form
  // without padding.
  EXPECT_EQ(debug_string(std::string("\x00\x01\x7f", 3)), R"("\0\u{1}\u{7f}")");
  // Printable characters beyond ASCII and the single quote are copied through unescaped.
  EXPECT_EQ(debug_string("é'"), "\"é'\"");
  EXPECT_EQ(unexpected_text(Json(1e16)), "floating point `1e16`");
  EXPECT_EQ(unexpected_text(Json::array()), "sequence");
}

// With both policies set to refuse, errors from the parser and from the record reader must come
// out in the same form, with a place in the text.
TEST(RecordDecoder, ManifestStyleTextRefusesDuplicatesAndUnknownKeys) {
  const auto strict = record<EventWindow>("EventWindow", KeyPolicy{UnknownKeys::refuse, DuplicateFields::refuse},
                                          field("beforeMinutes", &EventWindow::before, u32),
                                          field("afterMinutes", &EventWindow::after, u32));
  auto ok = from_text(strict, "{\n  \"beforeMinutes\": 60,\n  \"afterMinutes\": 240\n}");
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(ok->after, 240u);
  auto dup = from_text(strict, R"({"beforeMinutes":1,"afterMinutes":2,"afterMinutes":2})");
  // Column 50 is the closing quote of the second afterMinutes key. The repetition is refused even
  // though both values are equal.
  EXPECT_EQ(dup.error().text(), "duplicate field `afterMinutes` at line 1 column 50");
  // A byte order mark is not skipped, so parsing stops at the very first column and the record
  // reader never runs.
  auto bom = from_text(strict, "\xEF\xBB\xBF{}");
  EXPECT_EQ(bom.error().text(), "expected value at line 1 column 1");
  // The object itself would decode, but the whole text has to be one JSON value, so the parser
  // refuses the extra x first.
  auto trailing = from_text(strict, R"({"beforeMinutes":1,"afterMinutes":2} x)");
  EXPECT_EQ(trailing.error().message, "trailing characters");
  auto three = from_text(strict, R"({"beforeMinutes":3.0,"afterMinutes":2})");
  EXPECT_EQ(three.error().text(), "invalid type: floating point `3.0`, expected u32 at line 1 column 21");
}

TEST(RecordDecoder, CommandArguments) {
  EXPECT_EQ(argument(J("{}"), "world_data", "refresh", boolean).error(),
            "invalid args `refresh` for command `world_data`: command world_data missing required key refresh");
  // Arguments that are not an object get the same text as a missing key, so a caller can't tell
  // the two apart from the message.
  EXPECT_EQ(argument(J("[1]"), "world_data", "refresh", boolean).error(),
            "invalid args `refresh` for command `world_data`: command world_data missing required key refresh");
  EXPECT_EQ(argument(J(R"({"entryBar": 3.5})"), "strategy_trade_replay", "entryBar", u64).error(),
            "invalid args `entryBar` for command `strategy_trade_replay`: invalid type: floating point `3.5`, expected u64");
  EXPECT_EQ(argument(J(R"({"entryBar": -1})"), "strategy_trade_replay", "entryBar", u64).error(),
            "invalid args `entryBar` for command `strategy_trade_replay`: invalid value: integer `-1`, expected u64");
  // A key that is present with null counts as found and is handed to the reader. The any reader
  // keeps it, whereas a missing key would be an error.
  EXPECT_EQ(*argument(J(R"({"value": null})"), "mcp_reply", "value", any), Json(nullptr));
  // Success here means an empty optional inside a filled expected, for a missing key as well as
  // for null.
  EXPECT_FALSE(optional_argument(J("{}"), "explorer_create", "parent", string)->has_value());
  EXPECT_FALSE(optional_argument(J(R"({"parent": null})"), "explorer_create", "parent", string)->has_value());
  // The first dereference opens the expected and the second the optional inside it.
  EXPECT_EQ(**optional_argument(J(R"({"parent": "f"})"), "explorer_create", "parent", string), "f");
  // A refusal from a record reader is embedded by its message alone; the path to the failing value
  // is not part of the text.
  EXPECT_EQ(argument(J(R"({"settings": [1, 2]})"), "strategy_backtest_csv", "settings", settings_reader).error(),
            "invalid args `settings` for command `strategy_backtest_csv`: invalid length 2, expected struct "
            "BacktestSettings with 6 elements");
}

}  // namespace
}  // namespace velmar::support::decode
