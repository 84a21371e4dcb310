/*
 * Builds candle CSVs in memory and checks that each import ends in one exact dataset or one exact
 * refusal. A table of cases edits a baseline spec, passes it with the bytes and display name to
 * import_csv, and compares the code and message, or just the row count on success. Separate tests
 * pin the manifest, the identity text behind the id and the row limit, and check that different
 * spellings of a field give equal candles. The piece tests compare against a one-piece read
 * instead of a stated answer, so they prove agreement, while the table proves correctness. The
 * shared values are constants, so the tests can run in any order.
 */
#include "datasets/csv_import.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datasets/import_spec.hpp"
#include "support/digest.hpp"

namespace velmar::datasets {
namespace {

// The baseline that tests copy and alter. The values are positional, so they must follow the field
// order of ImportSpec. An interval of 3600 seconds puts open times on multiples of 3,600,000 ms,
// which is why 0, 3600000 and 7200000 recur as good timestamps.
ImportSpec hourly_spec() {
  return {"BTCUSDT", "Example Exchange", "BTC", "USDT", 3600, TimestampFormat::unix_millis, "unit test"};
}
ImportSpec rfc_spec() {
  ImportSpec spec = hourly_spec();
  spec.timestamp_format = TimestampFormat::rfc3339;
  return spec;
}

// The header counts as row 1 in messages, so the first candle after it is row 2.
const std::string kHeader = "timestamp,open,high,low,close,volume\n";

// Rows of the same candle at the given open times.
std::string csv_at(const std::vector<std::string>& times, std::string_view candle = "10,12,9,11,5") {
  std::string out = kHeader;
  for (const auto& t : times) out += t + "," + std::string(candle) + "\n";
  return out;
}

// The table fills this by position and stops early where the defaults will do, so a new field
// belongs at the end. To set file_name, a case must also spell out rows and edit_spec.
struct Case {
  const char* name;
  std::string csv;
  std::string code;  // empty: the import succeeds
  std::string message;
  // Compared on success alone, so refusals leave it at 0.
  std::size_t rows = 0;
  // The do-nothing default lets the test call this without a check; calling an empty std::function
  // would throw.
  std::function<void(ImportSpec&)> edit_spec = [](ImportSpec&) {};
  std::string file_name = "candles.csv";
};

// One byte over the limit: 20 * 1024 * 1024 + 1 = 20,971,521. The content is no CSV at all, so a
// case that expects dataset_size also proves that the size is judged before the header.
const std::string kTooLarge(kMaxCsvBytes + 1, 'x');

// Several cases carry two faults at once to pin which check comes first: a bad interval wins over
// an oversized file, and an oversized file wins over an empty display name. Reordering the checks
// in the import changes which error the caller sees and fails these cases.
std::vector<Case> cases() {
  // Covers a nonzero offset and a fraction that whole milliseconds can't hold: .0005 s is half a
  // millisecond and is refused, while .000000000 loses nothing and passes.
  const std::string only_utc = "only UTC timestamps with millisecond precision are accepted";
  // One message for values that parse as numbers but can't be used. 1e400 overflows and is
  // refused. 1e-400 reads as zero, which is refused as a price but accepted as a volume, because
  // volume may be 0.
  const std::string not_finite = "spot prices must be positive, volume nonnegative and all values finite";
  // Both ends are inclusive: 4102444800000 passes and the next hourly step, 4102448400000, does
  // not. 60000 is inside the range but is refused because it is no multiple of 3,600,000. The 1969
  // time is on the hourly grid but negative.
  const std::string range = "must be between 1970 and 2100 and aligned to the declared UTC interval";
  // Also the answer for zero bytes and for a lone byte order mark, which leave no header to match.
  // Spaces around names are tolerated, a capital letter or a seventh name is not.
  const std::string header_message =
      "Expected exactly: timestamp,open,high,low,close,volume (comma delimiter, decimal point).";
  // Takes the wording from csv_row_error, so cases using it check the row, column and problem but
  // would follow a change of the surrounding sentence. The row 7 case spells its message out in
  // full to pin that sentence.
  auto row = [](int n, std::string_view column, std::string_view problem) {
    return csv_row_error(static_cast<std::size_t>(n), column, problem).message;
  };
  auto rfc = [](ImportSpec& s) { s.timestamp_format = TimestampFormat::rfc3339; };
  // Row numbers count blank lines: header 1, blank 2, candle 3, blank 4, so the bad high is in row
  // 5. The gap case steps from 3600000 to 10800000, two intervals, so one candle is missing and
  // row 4, where the gap shows, is named. With several bad columns the leftmost is reported: open
  // -1 before high x. The accepted long name is 3 + 237 = 240 bytes, one below the refused 241.
  return {
      // Spec, size, name and encoding, in their order.
      {"symbol of 33 bytes in 17 characters", csv_at({"0"}), "dataset_metadata",
       "symbol must contain 1\u201332 characters without control characters.", 0,
       [](ImportSpec& s) {
         // The length is measured in bytes: sixteen two-byte letters and one ASCII letter make 16
         // * 2 + 1 = 33 bytes, one too many, though they are 17 characters.
         s.symbol.clear();
         for (int i = 0; i < 16; ++i) s.symbol += "\u00e9";
         s.symbol += "A";
       }},
      {"venue of spaces only", csv_at({"0"}), "dataset_metadata",
       "venue must contain 1\u201380 characters without control characters.", 0,
       [](ImportSpec& s) { s.venue = " \u00a0 "; }},
      {"source with a control character", csv_at({"0"}), "dataset_metadata",
       "source must contain 1\u2013200 characters without control characters.", 0,
       [](ImportSpec& s) { s.source = "a\u0085b"; }},
      {"currency with a leading space passes the text rule", csv_at({"0"}), "dataset_metadata",
       "Currency identifiers must use uppercase ASCII letters and digits.", 0,
       [](ImportSpec& s) { s.base_currency = " BTC"; }},
      {"lowercase quote currency", csv_at({"0"}), "dataset_metadata",
       "Currency identifiers must use uppercase ASCII letters and digits.", 0,
       [](ImportSpec& s) { s.quote_currency = "usdt"; }},
      {"same base and quote", csv_at({"0"}), "dataset_metadata",
       "Use distinct base/quote currencies and a supported UTC interval.", 0,
       [](ImportSpec& s) { s.quote_currency = "BTC"; }},
      {"unsupported interval", csv_at({"0"}), "dataset_metadata",
       "Use distinct base/quote currencies and a supported UTC interval.", 0,
       [](ImportSpec& s) { s.interval_seconds = 120; }},
      {"spec error before the size error", kTooLarge, "dataset_metadata",
       "Use distinct base/quote currencies and a supported UTC interval.", 0,
       [](ImportSpec& s) { s.interval_seconds = 7200; }},
      {"more than 20 MiB", kTooLarge, "dataset_size", "CSV exceeds the 20 MiB import limit. No rows were imported."},
      {"size error before the display name", kTooLarge, "dataset_size",
       "CSV exceeds the 20 MiB import limit. No rows were imported.", 0, [](ImportSpec&) {}, ""},
      {"empty display name", csv_at({"0"}), "dataset_metadata", "Invalid display filename.", 0, [](ImportSpec&) {}, ""},
      {"display name of 241 bytes", csv_at({"0"}), "dataset_metadata", "Invalid display filename.", 0,
       [](ImportSpec&) {}, std::string(241, 'a')},
      {"display name with a tab", csv_at({"0"}), "dataset_metadata", "Invalid display filename.", 0, [](ImportSpec&) {},
       "a\tb.csv"},
      {"display name of 240 bytes with a slash", csv_at({"0"}), "", "", 1, [](ImportSpec&) {},
       "../" + std::string(237, 'a')},
      {"invalid UTF-8", csv_at({"0"}) + "\xC3(\n", "dataset_encoding", "CSV must be valid UTF-8."},

      // Quotes and header.
      {"quote left open at a line end", kHeader + "\"0,10,12,9,11,5\n", "dataset_csv",
       "Multiline or unclosed quoted fields are not supported by canonical OHLCV CSV."},
      {"quote left open at a carriage return", kHeader + "\"0\r\",10,12,9,11,5\n", "dataset_csv",
       "Multiline or unclosed quoted fields are not supported by canonical OHLCV CSV."},
      {"quote left open at the end", kHeader + "0,10,12,9,11,\"5", "dataset_csv", "Unclosed quoted field."},
      // A quote inside an unquoted field is literal to the reader but pairs, for the quote scan, with
      // the quote that opens a later field, which then runs past its line end.
      {"quoted header field running past its line end",
       "\"timestamp\",open,high,low,c\"lose,\"volume\n" + std::string(52, 'x') + "\"z\"\n", "dataset_csv",
       "Multiline or unclosed quoted fields are not supported by canonical OHLCV CSV."},
      {"quoted row field running past its line end",
       kHeader + "\"0\",1,2,0.5,c\",\",vvvvvvvv\n" + std::string(48, 'y') + "\"z\"\n", "dataset_csv",
       "Multiline or unclosed quoted fields are not supported by canonical OHLCV CSV."},
      {"quoted field left open at the end after a literal quote", kHeader + "0,10,12,9,1\"1,\"5", "dataset_csv",
       "Unclosed quoted field."},
      {"quotes inside an unquoted field are literal", kHeader + "0,10,12,9,1\"1\",5\n", "dataset_row",
       row(2, "close", "expected a finite decimal number")},
      {"quoted fields on one line", "\"timestamp\",open,high,low,close,\"volume\"\n\"0\",\" 10 \",12,9,11,5\n", "", "",
       1},
      {"zero bytes", "", "dataset_header", header_message},
      {"only a byte order mark", "\xEF\xBB\xBF", "dataset_header", header_message},
      {"header with spaces around names", " timestamp , open,high ,low,close,volume\n0,10,12,9,11,5\n", "", "", 1},
      {"header with a capital letter", "Timestamp,open,high,low,close,volume\n0,10,12,9,11,5\n", "dataset_header",
       header_message},
      {"header with a seventh name", "timestamp,open,high,low,close,volume,trades\n", "dataset_header", header_message},
      {"only a header", kHeader, "dataset_empty", "CSV contains no observations."},
      {"row of another width", kHeader + "0,10,12,9,11,5\n3600000,10,12,9,11\n", "dataset_csv",
       "Line 3 has 5 fields, but the header has 6. No rows were imported."},

      // Line ends and row numbers.
      {"CRLF, CR and blank lines", "timestamp,open,high,low,close,volume\r\n0,10,12,9,11,5\r\r\n3600000,10,12,9,11,5\r",
       "", "", 2},
      {"blank lines count in row numbers", kHeader + "\n0,10,12,9,11,5\n\n3600000,10,x,9,11,5\n", "dataset_row",
       row(5, "high", "expected a finite decimal number")},

      // Timestamps.
      {"unparsable high in row 7",
       csv_at({"0", "3600000", "7200000", "10800000", "14400000"}) + "18000000,10,1O,9,11,5\n", "dataset_row",
       "Row 7, high: expected a finite decimal number. No rows were imported."},
      {"gap of one candle", csv_at({"0", "3600000", "10800000"}), "dataset_gap",
       "Row 4: gap after 3600000 (1 missing candles). This CSV version rejects gaps. Nothing is filled or imported."},
      {"repeated open time", csv_at({"0", "0"}), "dataset_row",
       row(3, "timestamp", "duplicate or out-of-order observation")},
      {"earlier open time", csv_at({"3600000", "0"}), "dataset_row",
       row(3, "timestamp", "duplicate or out-of-order observation")},
      {"unix millis with a plus sign", csv_at({"+3600000"}), "", "", 1},
      {"unix millis negative", csv_at({"-60000"}), "dataset_row", row(2, "timestamp", range)},
      {"unix millis off the grid", csv_at({"60000"}), "dataset_row", row(2, "timestamp", range)},
      {"unix millis as a decimal", csv_at({"3600000.0"}), "dataset_row",
       row(2, "timestamp", "expected integer Unix milliseconds")},
      {"unix millis with two signs", csv_at({"+-3600000"}), "dataset_row",
       row(2, "timestamp", "expected integer Unix milliseconds")},
      {"unix millis beyond 64 bits", csv_at({"99999999999999999999"}), "dataset_row",
       row(2, "timestamp", "expected integer Unix milliseconds")},
      {"last open time of 2099", csv_at({"4102444800000"}), "", "", 1},
      {"one interval after 2100", csv_at({"4102448400000"}), "dataset_row", row(2, "timestamp", range)},
      {"rfc3339 with offset +01:00", csv_at({"2024-01-01T00:00:00.000+01:00"}), "dataset_row",
       row(2, "timestamp", only_utc), 0, rfc},
      {"rfc3339 with half a millisecond", csv_at({"2024-01-01T00:00:00.0005Z"}), "dataset_row",
       row(2, "timestamp", only_utc), 0, rfc},
      {"rfc3339 with a blank and z, -00:00 and +00:00",
       csv_at({"2024-01-01 00:00:00z", "2024-01-01t01:00:00.000-00:00", "2024-01-01T02:00:00.000000000+00:00"}), "", "",
       3, rfc},
      {"rfc3339 without offset", csv_at({"2024-01-01T00:00:00"}), "dataset_row",
       row(2, "timestamp", "expected RFC3339 with an explicit UTC offset"), 0, rfc},
      {"rfc3339 of February 30", csv_at({"2024-02-30T00:00:00Z"}), "dataset_row",
       row(2, "timestamp", "expected RFC3339 with an explicit UTC offset"), 0, rfc},
      {"rfc3339 before 1970", csv_at({"1969-12-31T23:00:00Z"}), "dataset_row", row(2, "timestamp", range), 0, rfc},

      // Numbers and shape.
      {"volume 0 and a flat candle", csv_at({"0"}, "10,10,10,10,0"), "", "", 1},
      {"open price 0", csv_at({"0"}, "0,12,9,11,5"), "dataset_row", row(2, "open", not_finite)},
      {"negative volume", csv_at({"0"}, "10,12,9,11,-1"), "dataset_row", row(2, "volume", not_finite)},
      {"1e400 is not finite", csv_at({"0"}, "10,12,9,1e400,5"), "dataset_row", row(2, "close", not_finite)},
      {"NaN is not finite", csv_at({"0"}, "10,12,NaN,11,5"), "dataset_row", row(2, "low", not_finite)},
      {"inf is not finite", csv_at({"0"}, "10,-Infinity,9,11,5"), "dataset_row", row(2, "high", not_finite)},
      {"nan with a payload does not parse", csv_at({"0"}, "nan(1),12,9,11,5"), "dataset_row",
       row(2, "open", "expected a finite decimal number")},
      {"1e-400 reads as zero", csv_at({"0"}, "10,12,9,11,1e-400"), "", "", 1},
      {"a tiny price reads as zero", csv_at({"0"}, "1e-400,12,9,11,5"), "dataset_row", row(2, "open", not_finite)},
      {"signs, points and exponents", csv_at({"0"}, "+10.,1.2e1,.9E+1,11,5"), "", "", 1},
      {"empty field", csv_at({"0"}, "10,12,9,,5"), "dataset_row", row(2, "close", "expected a finite decimal number")},
      {"first failing column is reported", csv_at({"0"}, "-1,x,9,11,5"), "dataset_row", row(2, "open", not_finite)},
      {"low above the open", csv_at({"0"}, "10,12,10.5,11,5"), "dataset_row",
       row(2, "OHLC", "low/high do not contain the open and close")},
      {"high below the close", csv_at({"0"}, "10,10.5,9,11,5"), "dataset_row",
       row(2, "OHLC", "low/high do not contain the open and close")},
  };
}

TEST(ImportCsv, EdgeCasesGiveTheirCodeAndMessage) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that one case's edit can't reach the next.
    ImportSpec spec = hourly_spec();
    c.edit_spec(spec);
    auto result = import_csv(c.csv, c.file_name, spec);
    if (c.code.empty()) {
      // A failed ASSERT leaves the whole test, so later cases don't run; the EXPECT checks below
      // let the loop go on. The streamed error is evaluated only when the assertion fails, so it
      // isn't read from a successful result.
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->candles.size(), c.rows);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().code, c.code);
      EXPECT_EQ(result.error().message, c.message);
    }
  }
}

TEST(ImportCsv, FillsTheManifestAndCandles) {
  // The prices and the volume are sums of powers of two, so the doubles are exact and the candle
  // can be compared with ==. The two timestamps differ in form to show that a .000 fraction
  // changes nothing.
  const std::string csv = csv_at({"2024-01-01T00:00:00Z", "2024-01-01T01:00:00.000Z"}, "10.5,12,9.25,11,0.125");
  auto d = import_csv(csv, "btc.csv", rfc_spec());
  ASSERT_TRUE(d.has_value()) << d.error();
  const DatasetManifest& m = d->manifest;
  EXPECT_EQ(m.format_version, 1u);
  EXPECT_EQ(m.content_sha256, support::sha256_hex(csv));
  // The id is a digest of a text that itself holds the digest of the raw bytes, so it changes with
  // the content or the spec. The file name is no input to it.
  EXPECT_EQ(m.id, support::sha256_hex(*dataset_identity_text(m.content_sha256, rfc_spec())));
  EXPECT_EQ(m.file_name, "btc.csv");
  EXPECT_EQ(m.state, "imported_test");
  EXPECT_EQ(m.market_kind, "spot");
  EXPECT_EQ(m.timestamp_meaning, "candle_open");
  EXPECT_EQ(m.spec, rfc_spec());
  EXPECT_EQ(m.rows, 2u);
  EXPECT_EQ(m.first_timestamp, 1'704'067'200'000);
  // One hour after the first: 1,704,067,200,000 + 3,600,000. This is the open time of the last
  // candle, not its close.
  EXPECT_EQ(m.last_timestamp, 1'704'070'800'000);
  EXPECT_EQ(d->candles[1], (Candle{1'704'070'800'000, 10.5, 12, 9.25, 11, 0.125}));
}

// This text is hashed into the id, so key order, spacing and escaping are part of the format:
// changing one byte of it would give the same import a new id. The slash and the two-byte letter
// must stay as they are.
TEST(ImportCsv, IdentityTextIsCompactWithOnlyQuoteAndBackslashEscaped) {
  ImportSpec spec = hourly_spec();
  spec.symbol = "A\"B\\C/\u00e9";
  EXPECT_EQ(*dataset_identity_text("abc", spec),
            "[1,\"abc\",{\"symbol\":\"A\\\"B\\\\C/\u00e9\",\"venue\":\"Example Exchange\",\"baseCurrency\":\"BTC\","
            "\"quoteCurrency\":\"USDT\",\"intervalSeconds\":3600,\"timestampFormat\":\"unix_millis\","
            "\"source\":\"unit test\"}]");
}

TEST(ImportCsv, IdDependsOnBytesAndSpecButNotOnTheDisplayName) {
  const std::string csv = csv_at({"0", "3600000"});
  auto plain = import_csv(csv, "a.csv", hourly_spec());
  // The three mark bytes are skipped when reading, so the candles match, but they count in the
  // content digest and so in the id.
  auto with_bom = import_csv("\xEF\xBB\xBF" + csv, "a.csv", hourly_spec());
  auto renamed = import_csv(csv, "b.csv", hourly_spec());
  ImportSpec other_source = hourly_spec();
  other_source.source = "another source";
  auto other = import_csv(csv, "a.csv", other_source);
  // Stops here if an import failed, since the lines below dereference all four results.
  ASSERT_TRUE(plain && with_bom && renamed && other);
  EXPECT_EQ(with_bom->candles, plain->candles);
  EXPECT_NE(with_bom->manifest.content_sha256, plain->manifest.content_sha256);
  EXPECT_NE(with_bom->manifest.id, plain->manifest.id);
  EXPECT_EQ(renamed->manifest.id, plain->manifest.id);
  // Another source leaves the content digest alone and changes just the id, so the same bytes can
  // stand as two datasets.
  EXPECT_EQ(other->manifest.content_sha256, plain->manifest.content_sha256);
  EXPECT_NE(other->manifest.id, plain->manifest.id);
}

TEST(ImportCsv, PlainQuotedAndPaddedFieldsGiveTheSameCandles) {
  // Plain rows take the fast road; quoted or padded ones go through the general reader.
  const std::vector<std::string> prices = {
      "43210.12000000", "0.000123456789012345678901", "1e-7", "98765432109876543210.5", "7.", ".25", "1E+3"};
  std::string plain = kHeader;
  std::string quoted = kHeader;
  std::string padded = kHeader;
  // Each price fills open, high, low and close of its row, which makes a flat candle that passes
  // the shape check whatever its size. The row index gives the hour, so there is no gap.
  for (std::size_t i = 0; i < prices.size(); ++i) {
    const std::string time = std::to_string(i * 3'600'000);
    const std::string& p = prices[i];
    plain += time + "," + p + "," + p + "," + p + "," + p + ",0\n";
    // Quotes the timestamp, open, low and volume and leaves high and close bare, so quoted and
    // bare fields alternate within a line. The line ends in CRLF as well.
    quoted += "\"" + time + "\",\"" + p + "\"," + p + ",\"" + p + "\"," + p + ",\"0\"\r\n";
    // Padding here is a space, a tab and a no-break space, before or after a field, and the volume
    // has a plus sign. None of it may change the value.
    padded += " " + time + "\t," + p + " , " + p + "," + p + ",\u00a0" + p + ",+0\n";
  }
  auto from_plain = import_csv(plain, "a.csv", hourly_spec());
  auto from_quoted = import_csv(quoted, "a.csv", hourly_spec());
  auto from_padded = import_csv(padded, "a.csv", hourly_spec());
  ASSERT_TRUE(from_plain.has_value()) << from_plain.error();
  ASSERT_TRUE(from_quoted.has_value()) << from_quoted.error();
  ASSERT_TRUE(from_padded.has_value()) << from_padded.error();
  // Compares candles and not manifests, because the three texts differ in their bytes and
  // therefore in their ids.
  EXPECT_EQ(from_quoted->candles, from_plain->candles);
  EXPECT_EQ(from_padded->candles, from_plain->candles);
  // The literal has more digits than a double holds, so the import must round to the same double
  // as the compiler does. Dropping the extra digits early could miss it by the last bit.
  EXPECT_EQ(from_plain->candles[1].close, 0.000123456789012345678901);
}

TEST(ImportCsv, AcceptsExactly100000Rows) {
  ImportSpec spec = hourly_spec();
  spec.interval_seconds = 60;
  std::string csv = kHeader;
  for (std::int64_t i = 0; i < 100'000; ++i) csv += std::to_string(i * 60'000) + ",10,12,9,11,5\n";
  auto full = import_csv(csv, "full.csv", spec);
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(full->manifest.rows, 100'000u);

  // The 100,001st row fails on its count even though its timestamp is bad too.
  auto over = import_csv(csv + "bad,10,12,9,11,5\n", "over.csv", spec);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(),
            CodedError::make("dataset_size", "CSV exceeds 100,000 observations. No rows were imported or truncated."));
}

// The read in 2 to 9 pieces gives what the one-thread read gives: the same dataset or refusal.
void expect_same_in_pieces(const std::string& csv, const ImportSpec& spec, const std::string& what) {
  // The one-piece read is the reference; whether it succeeds or fails is not judged here.
  const Result<Dataset> one = import_csv_in_pieces(csv, "pieces.csv", spec, 1);
  for (std::size_t pieces = 2; pieces <= 9; ++pieces) {
    const Result<Dataset> split = import_csv_in_pieces(csv, "pieces.csv", spec, pieces);
    // Must be an ASSERT, as the branches below read either the value or the error of both results.
    // It leaves this helper but not the calling test, so the caller goes on with its next input.
    ASSERT_EQ(split.has_value(), one.has_value()) << what << " in " << pieces << " pieces";
    if (one) {
      EXPECT_EQ(split->manifest, one->manifest) << what << " in " << pieces << " pieces";
      EXPECT_EQ(split->candles, one->candles) << what << " in " << pieces << " pieces";
    } else {
      EXPECT_EQ(split.error(), one.error()) << what << " in " << pieces << " pieces";
    }
  }
}

// A fault written into the fields of row `at` (0-based, after the header) of hourly rows.
struct RowFault {
  const char* name;
  // Works on separate fields before they are joined, so a fault can change the number of fields as
  // well as their text.
  std::function<void(std::vector<std::vector<std::string>>& rows, std::size_t at)> apply;
};

std::string hour(std::int64_t i) { return std::to_string(i * 3'600'000); }

// The open times from row `at` on moved by `hours`: one fault, at that row alone.
void shift_from(std::vector<std::vector<std::string>>& rows, std::size_t at, std::int64_t hours) {
  // Moving the later rows too keeps their spacing at one hour. With at = 5 and hours = 1 the times
  // run 3 h, 4 h, 6 h, 7 h, so one step is wrong. Moving row 5 alone would also break the step to
  // row 6.
  for (std::size_t r = at; r < rows.size(); ++r) rows[r][0] = hour(static_cast<std::int64_t>(r) + hours);
}

// A fault's effect can depend on its row. "gap" at row 0 moves the whole series and leaves a valid
// dataset, while "duplicate" at row 0 gives -3600000, which is out of range instead of repeated.
// That is fine here, as the result is compared with the one-piece read and not with the name. The
// last entry adds a second fault in the final row, so a piece that finds it must not win over the
// earlier one.
const std::vector<RowFault> kRowFaults = {
    {"none", [](auto&, std::size_t) {}},
    {"gap", [](auto& rows, std::size_t at) { shift_from(rows, at, 1); }},
    {"duplicate", [](auto& rows, std::size_t at) { shift_from(rows, at, -1); }},
    {"earlier", [](auto& rows, std::size_t at) { shift_from(rows, at, -3); }},
    {"misaligned", [](auto& rows, std::size_t at) { rows[at][0] += "1"; }},
    {"bad timestamp", [](auto& rows, std::size_t at) { rows[at][0] = "soon"; }},
    {"bad number", [](auto& rows, std::size_t at) { rows[at][2] = "12x"; }},
    {"low above high", [](auto& rows, std::size_t at) { rows[at][3] = "13"; }},
    {"wide", [](auto& rows, std::size_t at) { rows[at].push_back("7"); }},
    {"narrow", [](auto& rows, std::size_t at) { rows[at].pop_back(); }},
    {"and a later fault", [](auto& rows, std::size_t at) {
       rows[at][5] = "-1";
       rows.back()[1] = "";
     }},
};

// Line ends and field forms: plain rows ended by LF, and a mix of CRLF and CR with blank lines,
// quoted and padded fields.
std::string join_rows(const std::vector<std::vector<std::string>>& rows, bool mixed) {
  std::string out = mixed ? "timestamp,open,high,low,close,volume\r\n" : kHeader;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Uses the row's own width, so the wide and narrow faults reach the CSV.
    for (std::size_t f = 0; f < rows[r].size(); ++f) {
      if (f > 0) out += ',';
      // In mixed mode rows 1, 4, 7 and so on quote their high, and rows 2, 6, 10 and so on get a
      // space before their fields. Row 10 meets both conditions; the quoted form wins for its
      // high, so no space comes before the opening quote.
      out += mixed && r % 3 == 1 && f == 2 ? "\"" + rows[r][f] + "\"" : mixed && r % 4 == 2 ? " " + rows[r][f] : rows[r][f];
    }
    out += !mixed ? "\n" : r % 2 == 0 ? "\r\n" : "\r";
    // Makes a blank line after rows 4 and 14, which end in CRLF. Rows 9 and 19 end in a bare CR,
    // so there the added LF completes a CRLF and no blank line appears. Blank lines shift the row
    // numbers in messages, which the pieces must still agree on.
    if (mixed && r % 5 == 4) out += "\n";
  }
  return out;
}

// Trying the fault at each row puts it on both sides of a border between pieces wherever the
// borders lie. Order and gap faults need this most, since they show only against the row before,
// which another piece may have read.
TEST(ImportCsv, ReadInPiecesGivesTheOneThreadDatasetOrRefusalWhereverTheFaultFalls) {
  constexpr std::size_t kRows = 24;
  for (const RowFault& fault : kRowFaults) {
    for (std::size_t at = 0; at < kRows; ++at) {
      std::vector<std::vector<std::string>> rows;
      // Built anew for each position, because the fault edits the rows in place.
      for (std::size_t r = 0; r < kRows; ++r) rows.push_back({hour(static_cast<std::int64_t>(r)), "10", "12", "9", "11", "5"});
      fault.apply(rows, at);
      for (const bool mixed : {false, true}) {
        expect_same_in_pieces(join_rows(rows, mixed), hourly_spec(),
                              std::string(fault.name) + " at row " + std::to_string(at) + (mixed ? ", mixed" : ""));
      }
    }
  }
}

TEST(ImportCsv, ALargeFileReadInPiecesAnswersAsReadInOne) {
  ImportSpec spec = hourly_spec();
  spec.interval_seconds = 60;
  std::string rows;
  for (std::int64_t i = 0; i < 100'000; ++i) rows += std::to_string(i * 60'000) + ",10,12,9,11,5\n";
  const std::string full = kHeader + rows;
  std::string faulty = full;
  // Replaces just the line break before row 50,000 (0-based, open time 3000000000), so the row
  // becomes "1,3000000000,10,12,9,11,5": seven fields and an open time off the grid. The line
  // break and comma in the search text keep it from matching inside another number.
  faulty.replace(faulty.find("\n" + std::to_string(std::int64_t{50'000} * 60'000) + ","), 1, "\n1,");
  // The extra row opens at 100,000 * 60,000 = 6000000000, the next step on the grid, so its count
  // is the one thing wrong with it. The third file has both a bad middle row and a row too many,
  // so the reads must agree on which is reported. The last one cuts "5" and the line break and
  // puts an unreadable volume there.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"100,000 rows", full},
      {"100,001 rows", full + "6000000000,10,12,9,11,5\n"},
      {"100,001 rows with a bad one", faulty + "6000000000,10,12,9,11,5\n"},
      {"a bad last row", full.substr(0, full.size() - 2) + "x\n"},
  };
  for (const auto& [name, csv] : files) {
    const Result<Dataset> one = import_csv_in_pieces(csv, "large.csv", spec, 1);
    // Leaves the number of pieces to import_csv, unlike the small inputs above, which set it
    // themselves.
    const Result<Dataset> by_size = import_csv(csv, "large.csv", spec);
    ASSERT_EQ(by_size.has_value(), one.has_value()) << name;
    if (one) {
      EXPECT_EQ(by_size->candles, one->candles) << name;
    } else {
      EXPECT_EQ(by_size.error(), one.error()) << name;
    }
  }
  // Repeats the bad middle row with 2 to 9 pieces set by hand, so this check does not depend on
  // the count chosen by size.
  expect_same_in_pieces(faulty, spec, "a bad row in the middle");
}

}  // namespace
}  // namespace velmar::datasets
