/*
 * Pins the manifest's text form byte for byte and the wording of its refusals. One sample manifest
 * and its expected text serve both tests: the first writes and rereads it, the second damages the
 * text in one place per case and expects the reader to name the damage.
 */
#include "datasets/manifest_json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasets/test_fixtures.hpp"

namespace velmar::datasets {
namespace {

DatasetManifest sample_manifest() {
  DatasetManifest m;
  m.id = std::string(64, 'a');
  m.content_sha256 = std::string(64, 'b');
  // The quotes in the name make the writer escape them and the reader undo it.
  m.file_name = "btc \"1h\".csv";
  m.state = "imported_test";
  m.market_kind = "spot";
  m.timestamp_meaning = "candle_open";
  m.spec = testing::hourly_spec();
  m.rows = 3;
  m.first_timestamp = 0;
  m.last_timestamp = 7'200'000;
  return m;
}

// A raw string, so \" here is a backslash and a quote as in the file. No newline follows the last
// brace.
const std::string kSampleText = R"({
  "formatVersion": 1,
  "id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
  "contentSha256": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
  "fileName": "btc \"1h\".csv",
  "state": "imported_test",
  "marketKind": "spot",
  "timestampMeaning": "candle_open",
  "spec": {
    "symbol": "BTCUSDT",
    "venue": "Example Exchange",
    "baseCurrency": "BTC",
    "quoteCurrency": "USDT",
    "intervalSeconds": 3600,
    "timestampFormat": "unix_millis",
    "source": "unit test"
  },
  "rows": 3,
  "firstTimestamp": 0,
  "lastTimestamp": 7200000
})";

TEST(ManifestJson, WritesPrettyFieldOrderAndReadsItBack) {
  auto text = manifest_to_json(sample_manifest());
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, kSampleText);
  auto back = manifest_from_json(*text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, sample_manifest());
}

TEST(ManifestJson, RefusesMissingUnknownAndRepeatedKeys) {
  // Works on a fresh copy and changes the first match only. The text sought must occur in the
  // sample, or replace throws std::out_of_range.
  auto edit = [](std::string_view from, std::string_view to) {
    std::string text = kSampleText;
    return text.replace(text.find(from), from.size(), to);
  };
  // The extra key and the unknown variant sit inside spec, so the nested reader is held to the
  // same strictness.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {edit("  \"rows\": 3,\n", ""), "missing field `rows`"},
      {edit("    \"source\": \"unit test\"\n", "    \"source\": \"unit test\",\n    \"extra\": 1\n"),
       "unknown field `extra`"},
      {edit("  \"rows\": 3,", "  \"rows\": 3, \"rows\": 3,"), "duplicate field `rows`"},
      {edit("\"unix_millis\"", "\"seconds\""), "unknown variant `seconds`"},
      {edit("\"rows\": 3", "\"rows\": -3"), "invalid value: integer `-3`, expected u64"},
  };
  for (const auto& [text, message] : cases) {
    auto read = manifest_from_json(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_THAT(read.error().text(), ::testing::HasSubstr(message));
  }
}

}  // namespace
}  // namespace velmar::datasets
