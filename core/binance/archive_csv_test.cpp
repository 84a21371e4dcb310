#include "binance/archive_csv.hpp"

#include <gtest/gtest.h>

namespace velmar::binance {
namespace {

constexpr std::int64_t kStart = 1'704'067'200'000;  // 2024-01-01 00:00 UTC
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kEnd = kStart + 3 * kHour;

std::string row(std::int64_t t, std::string_view numbers = "1.5,2.5,1.0,2.0,10.00001000") {
  return std::to_string(t) + "," + std::string(numbers) + "," + std::to_string(t + kHour - 1) + ",15.0,12,5.0,7.5,0";
}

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
    auto parsed = parse_archive_csv(c.csv, "2024-01", kStart, kEnd, rows);
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error();
    std::vector<std::int64_t> times;
    for (const ArchiveRow& r : rows) times.push_back(r.open_time);
    EXPECT_EQ(times, c.kept) << c.name;
  }
  std::vector<ArchiveRow> rows{{1, "earlier"}};
  ASSERT_TRUE(parse_archive_csv(row(kStart * 1000), "2024-01", kStart, kEnd, rows));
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
  };
  for (const Case& c : cases) {
    std::vector<ArchiveRow> rows;
    auto parsed = parse_archive_csv(c.csv, "2024-01", kStart, kEnd, rows);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().display(), c.error) << c.name;
  }
  std::vector<ArchiveRow> rows;
  EXPECT_TRUE(parse_archive_csv(good + "+1704070800000,0.00001000,1,1,1,1\n-5,1,1,1,1,1\n", "2024-01", kStart, kEnd, rows))
      << "a signed time is a time; one outside the window is dropped";
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.back().line, "1704070800000,0.00001000,1,1,1,1");
}

}  // namespace
}  // namespace velmar::binance
