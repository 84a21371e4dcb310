/*
 * Checks the archive CSV reader by running the same text along two paths: whole through
 * parse_archive_csv, and cut into small pieces through a reader that is fed and then finished.
 * Both must give the same rows and the same message, so a cut inside a number, a line ending or a
 * character may change nothing. The row() helper writes full exchange lines for a three-hour
 * window, and the case tables vary it into kept and refused texts. The last test covers the size
 * limits, whose count is shared by the readers of one download.
 */
#include "binance/archive_csv.hpp"

#include <gtest/gtest.h>

#include "datasets/csv_import.hpp"

namespace velmar::binance {
namespace {

constexpr std::int64_t kStart = 1'704'067'200'000;  // 2024-01-01 00:00 UTC
constexpr std::int64_t kHour = 3'600'000;
// The end is exclusive: candles at 00:00, 01:00 and 02:00 are inside the window, one at 03:00 is
// not.
constexpr std::int64_t kEnd = kStart + 3 * kHour;

// Twelve fields: the open time, the five numbers under test, the last millisecond of the hour and
// five more. The kept line comes from the first six alone. `t` may also be in microseconds; the
// seventh field then still adds an hour in milliseconds, and the parser takes such a row.
std::string row(std::int64_t t, std::string_view numbers = "1.5,2.5,1.0,2.0,10.00001000") {
  return std::to_string(t) + "," + std::string(numbers) + "," + std::to_string(t + kHour - 1) + ",15.0,12,5.0,7.5,0";
}

// The header of the import CSV that the rows are counted after.
constexpr std::size_t kHeader = 37;

support::Result<void> parse(std::string_view csv, std::vector<ArchiveRow>& rows) {
  return parse_archive_csv(csv, "2024-01", kStart, kEnd, rows);
}

// The same text handed to a reader in pieces of `size` bytes.
support::Result<void> parse_in_pieces(std::string_view csv, std::size_t size, std::vector<ArchiveRow>& rows) {
  // A fresh count for each call, so the candles of one run do not use up the limit of the next.
  AssembledSize assembled(kHeader);
  ArchiveCsvReader reader("2024-01", kStart, kEnd, rows, assembled);
  // substr shortens the last piece to what is left, so `size` need not divide the text, but it
  // must be above zero for the loop to end. An empty text feeds nothing and goes straight to
  // finish().
  for (std::size_t at = 0; at < csv.size(); at += size) reader.feed(csv.substr(at, size));
  return reader.finish();
}

std::string display(const support::Result<void>& r) { return r ? "ok" : r.error().display(); }

std::string unexpected_row(int line) {
  return "binance_format: The 2024-01 archive has an unexpected row " + std::to_string(line) +
         ": Binance may have changed its format. Nothing was imported.";
}

TEST(ParseArchiveCsv, KeepsTheWindowsRowsWithTheirNumbersAsWritten) {
  struct Case {
    std::string name;
    std::string csv;
    std::vector<std::int64_t> kept;  // open times
  };
  const std::string body = row(kStart) + "\n" + row(kStart + kHour) + "\n";
  // In the microsecond case 1704067200000000 is above kFirstMicrosecondTime and is kept as
  // 1704067200000. In the window case the rows one hour before the start and at the end are valid,
  // so they are dropped without an error.
  const std::vector<Case> cases = {
      {"plain", body, {kStart, kStart + kHour}},
      {"crlf and no final line feed", row(kStart) + "\r\n" + row(kStart + kHour), {kStart, kStart + kHour}},
      {"header on line 1", "open_time,open,high,low,close,volume\n" + body, {kStart, kStart + kHour}},
      {"blank and padded lines", "\n  " + row(kStart) + " \t\n\n" + row(kStart + kHour) + "\n\n", {kStart, kStart + kHour}},
      {"microseconds", row(kStart * 1000) + "\n", {kStart}},
      {"window: start kept, end dropped", row(kStart - kHour) + "\n" + row(kStart) + "\n" + row(kEnd) + "\n", {kStart}},
      {"exactly six fields", std::to_string(kStart) + ",1,2,0.5,1.5,3\n", {kStart}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<ArchiveRow> rows;
    auto parsed = parse(c.csv, rows);
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error();
    std::vector<std::int64_t> times;
    for (const ArchiveRow& r : rows) times.push_back(r.open_time);
    EXPECT_EQ(times, c.kept) << c.name;
    // One-byte pieces put a cut between a carriage return and its line feed and inside every
    // number; 2 and 7 move the cuts elsewhere.
    for (std::size_t size : {1, 2, 7}) {
      std::vector<ArchiveRow> pieced;
      EXPECT_EQ(display(parse_in_pieces(c.csv, size, pieced)), "ok") << c.name << " in pieces of " << size;
      EXPECT_EQ(pieced, rows) << c.name << " in pieces of " << size;
    }
  }
  // A row already in the vector must survive, so that several archives can fill the same one.
  std::vector<ArchiveRow> rows{{1, "earlier"}};
  ASSERT_TRUE(parse(row(kStart * 1000), rows));
  EXPECT_EQ(rows, (std::vector<ArchiveRow>{{1, "earlier"}, {kStart, "1704067200000,1.5,2.5,1.0,2.0,10.00001000"}}))
      << "rows are appended; the line keeps the five numbers as written, after the time in milliseconds";
}

TEST(ParseArchiveCsv, RefusesTheFirstUnexpectedRowByItsLineNumber) {
  struct Case {
    std::string name;
    std::string csv;
    std::string error;
  };
  const std::string good = row(kStart) + "\n";
  // Lines count from 1, and a blank line counts too. 9223372036854775808 is 2^63, one more than a
  // signed 64-bit time can hold. Text that is not UTF-8 wins even over an unexpected row that
  // comes before it.
  const std::vector<Case> cases = {
      {"header on line 2", good + "open_time,open,high,low,close,volume\n", unexpected_row(2)},
      {"header after a blank line 1", "\nopen_time,open\n", unexpected_row(2)},
      {"five fields", good + std::to_string(kStart + kHour) + ",1,2,3,4\n", unexpected_row(2)},
      {"exponent", good + row(kStart + kHour, "1e3,2,1,2,1") + "\n", unexpected_row(2)},
      {"minus sign", good + row(kStart + kHour, "-1.0,2,1,2,1") + "\n", unexpected_row(2)},
      {"empty field", good + row(kStart + kHour, "1,,1,2,1") + "\n", unexpected_row(2)},
      {"33 characters", good + row(kStart + kHour, "1." + std::string(31, '0') + ",2,1,2,1") + "\n", unexpected_row(2)},
      {"microseconds off a millisecond", row(kStart * 1000 + 123) + "\n", unexpected_row(1)},
      {"time beyond 64 bits", good + "9223372036854775808,1,1,1,1,1\n", unexpected_row(2)},
      {"time with a fraction", good + "1704070800000.0,1,1,1,1,1\n", unexpected_row(2)},
      {"signed twice", good + "+-1,1,1,1,1,1\n", unexpected_row(2)},
      {"space inside a field", good + std::to_string(kStart) + ", 1,1,1,1,1\n", unexpected_row(2)},
      {"not UTF-8", good + "\xff\n", "binance_format: The 2024-01 archive is not UTF-8 text."},
      {"not UTF-8 after an unexpected row", good + "x\n\xc3\n", "binance_format: The 2024-01 archive is not UTF-8 text."},
      {"a character cut by the end", good + "\xe2\x82", "binance_format: The 2024-01 archive is not UTF-8 text."},
      // Numbers the dataset store would not read are not the archive's numbers either.
      {"a point alone", good + row(kStart + kHour, ".,2,1,2,1") + "\n", unexpected_row(2)},
      {"two points", good + row(kStart + kHour, "1.2.3,2,1,2,1") + "\n", unexpected_row(2)},
      {"carriage returns alone", row(kStart) + "\r" + row(kStart + kHour) + "\r",
       "binance_format: The 2024-01 archive ends its lines with carriage returns alone, without line feeds: Binance "
       "may have changed its format. Nothing was imported."},
  };
  for (const Case& c : cases) {
    std::vector<ArchiveRow> rows;
    auto parsed = parse(c.csv, rows);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().display(), c.error) << c.name;
    for (std::size_t size : {1, 3}) {
      std::vector<ArchiveRow> pieced;
      EXPECT_EQ(display(parse_in_pieces(c.csv, size, pieced)), c.error) << c.name << " in pieces of " << size;
    }
  }
  std::vector<ArchiveRow> rows;
  // 1704070800000 is kStart plus one hour, so it is kept, and its plus sign is gone from the line.
  // -5 parses but lies before the window.
  EXPECT_TRUE(parse(good + "+1704070800000,0.00001000,1,1,1,1\n-5,1,1,1,1,1\n", rows))
      << "a signed time is a time; one outside the window is dropped";
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.back().line, "1704070800000,0.00001000,1,1,1,1");
}

TEST(ParseArchiveCsv, StopsAsSoonAsTheDownloadPassesWhatADatasetHolds) {
  // The same candle again and again: more rows than the window has candles.
  std::string repeated;
  // `<=` makes one row more than the limit, and that last row is the one refused. The parser lets
  // the repeats through; check_continuity refuses them later in a download.
  for (std::size_t i = 0; i <= datasets::kMaxCandles; ++i) repeated += row(kStart) + "\n";
  std::vector<ArchiveRow> rows;
  auto parsed = parse(repeated, rows);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().display(), "binance_format: The 2024-01 archive takes the download past 100000 candles, "
                                      "more than a dataset holds. Nothing was imported.");
  // The row that passes the limit is not kept.
  EXPECT_EQ(rows.size(), datasets::kMaxCandles);

  // The count runs over every archive of the download, and over its bytes too.
  AssembledSize nearly_full(datasets::kMaxCsvBytes - 50);
  rows.clear();
  ArchiveCsvReader first("2024-01", kStart, kEnd, rows, nearly_full);
  // There is room for 50 bytes. A kept line here is 41 characters and a line feed, so the first
  // takes 42 and leaves 8, too few for the second.
  first.feed(row(kStart) + "\n");
  EXPECT_TRUE(first.finish());
  // The count carries over but the label is new: the message names the archive that passed the
  // limit.
  ArchiveCsvReader second("2024-02", kStart, kEnd, rows, nearly_full);
  second.feed(row(kStart + kHour) + "\n");
  EXPECT_EQ(display(second.finish()), "binance_format: The 2024-02 archive takes the download past 20 MiB, more than a "
                                      "dataset holds. Nothing was imported.");
  EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
}  // namespace velmar::binance
