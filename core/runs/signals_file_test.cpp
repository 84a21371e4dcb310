/*
 * Checks the reading of time texts and of whole signals files, largely through tables of inputs
 * and exact outcomes. Files are parsed against one shared dataset of five daily candles,
 * 2024-03-01 to 2024-03-05, so a time on another day or at another hour is refused. One accepted
 * file is compared cell by cell. The table of refused files compares complete errors, which fixes
 * both the wording and the order in which problems are found.
 */
#include "runs/signals_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runs/signals_time.hpp"
#include "runs/testing/runs_fixture.hpp"
#include "support/digest.hpp"

namespace velmar::runs {
namespace {

using testing::kDayMillis;
using testing::kMarch1;
constexpr auto U = SignalState::unknown;
constexpr auto Y = SignalState::yes;
constexpr auto N = SignalState::no;

// Built on first use and shared by reference; as it is const, tests can use it one after another
// without rebuilding it.
const datasets::Dataset& five_days() {
  static const datasets::Dataset d = testing::make_dataset(5);
  return d;
}

// The open time of a candle as a file writes it, in milliseconds; days 0 to 4 name candles of
// five_days().
std::string ms(int day) { return std::to_string(kMarch1 + day * kDayMillis); }

TEST(SignalsTime, AcceptedAndRefusedForms) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  // This is 13:05:09 on that day: 785 minutes are 47,100,000 ms, and 9 seconds bring the offset to
  // 47,109,000.
  const std::int64_t noon_ish = kMarch1 + (13 * 60 + 5) * 60'000 + 9'000;
  // Several pairs mark a boundary. 2000 is a leap year and 1900 is not, because a century year
  // must be divisible by 400. A date before 1970 gives a negative value, yet a number written with
  // a sign is refused. T and Z may follow a bare date, though only as capitals, and an hour
  // without minutes is refused. The 20-digit number does not fit in 64 bits.
  const Case cases[] = {
      {"2024-03-01", kMarch1},
      {"2024-03-01 00:00", kMarch1},
      {"2024-03-01T00:00:00Z", kMarch1},
      {"2024-03-01 00:00:00", kMarch1},
      {"  2024-03-01T  ", kMarch1},
      {"2024-03-01Z", kMarch1},
      {"1709251200000", kMarch1},
      {"2024-03-01 13:05:09", noon_ish},
      {"2024-02-29", kMarch1 - kDayMillis},
      {"2000-02-29 00:00", 951'782'400'000},
      {"1969-12-31", -kDayMillis},
      {"0", 0},
      {"2024-3-1", std::nullopt},
      {"2024-03-01 0:00", std::nullopt},
      {"2024-03-01 00:00:00.5", std::nullopt},
      {"2024-03-01T00:00:00+00:00", std::nullopt},
      {"2024-03-01t00:00", std::nullopt},
      {"2024-03-01 00:00z", std::nullopt},
      {"2024-03-01 00", std::nullopt},
      {"2024-03-01 00:00:00:00", std::nullopt},
      {"2024-03-01 24:00", std::nullopt},
      {"2024-03-01 23:60", std::nullopt},
      {"-1709251200000", std::nullopt},
      {"+1709251200000", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-04-31", std::nullopt},
      {"2024-03-00", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"2024-03-01-01", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_signals_time(c.text), c.expected) << c.text;
}

TEST(SignalsFile, ReadsRulesCellsAndUnnamedCandles) {
  // The header comes after a byte-order mark and two blank lines, and the text mixes letter case,
  // spaces and both line endings. The rows name candles 0, 2 and 3, the last one without a line
  // feed.
  const std::string text = "\xEF\xBB\xBF\n  \r\nTIME, Entry:fast ,EXIT:slow,entry:a:b, exit:fast\r\n" + ms(0) +
                           ", TRUE ,False,0,\n\t \n2024-03-03 00:00,1,,true,0\n2024-03-04,0,1,,1";
  auto file = parse_signals_file(text, "mine.csv", five_days());
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->file_name, "mine.csv");
  EXPECT_EQ(file->sha256, support::sha256_hex(text));
  EXPECT_EQ(file->rows, 3u);
  ASSERT_EQ(file->rules.size(), 4u);
  const std::vector<std::string> columns = {"entry:fast", "exit:slow", "entry:a:b", "exit:fast"};
  // One inner list per rule, indexed by candle. Candles 1 and 4 have no row and are unknown in all
  // four lists; the other unknowns come from empty cells, such as exit:slow at candle 2.
  const std::vector<std::vector<SignalState>> values = {
      {Y, U, Y, N, U}, {N, U, U, Y, U}, {N, U, Y, U, U}, {U, U, N, Y, U}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(signal_rule_column(file->rules[k]), columns[k]);
    EXPECT_EQ(file->rules[k].values, values[k]) << k;
  }
}

TEST(SignalsFile, NamesCountCharactersAndRuleLimits) {
  std::string forty;
  // Each of these characters is two bytes in UTF-8, so the name is 80 bytes long and would fail if
  // the limit counted bytes.
  for (int i = 0; i < 40; ++i) forty += "\xC3\xA9";
  const auto header_with = [](int entries, int exits) {
    std::string h = "time";
    for (int i = 0; i < entries; ++i) h += ",entry:e" + std::to_string(i);
    for (int i = 0; i < exits; ++i) h += ",exit:x" + std::to_string(i);
    return h;
  };
  // The time counts as a field, so 16 rules need row_of(17).
  const auto row_of = [](int fields) {
    std::string r = ms(0);
    for (int i = 1; i < fields; ++i) r += ",1";
    return r;
  };
  EXPECT_TRUE(parse_signals_file("time,entry:" + forty + "\n" + ms(0) + ",1", "f", five_days()));
  EXPECT_TRUE(parse_signals_file("time,entry:" + std::string(40, 'a') + "\n" + ms(0) + ",1", "f", five_days()));
  EXPECT_TRUE(parse_signals_file(header_with(8, 8) + "\n" + row_of(17), "f", five_days()));
  // The same name may be used once on each side.
  EXPECT_TRUE(parse_signals_file("time,entry:a,exit:a\n" + row_of(3), "f", five_days()));
}

// One refused file with its expected error; name only labels the case when a check fails.
struct FailureCase {
  const char* name;
  std::string text;
  std::string code;
  std::string message;
};

TEST(SignalsFile, FirstProblemIsTheAnswer) {
  const std::string column_start = "\" must start with entry: or exit:, for example entry:rsi_below_10.";
  const std::string seventeen_entries = [] {
    std::string h = "time";
    for (int i = 0; i < 17; ++i) h += ",entry:e" + std::to_string(i);
    return h;
  }();
  // Breaks two rules at once, too many columns and no entry, to show that the missing entry is the
  // one reported.
  const std::string seventeen_exits = [] {
    std::string h = "time";
    for (int i = 0; i < 17; ++i) h += ",exit:x" + std::to_string(i);
    return h;
  }();
  const FailureCase cases[] = {
      {"empty", "", "signals_file", "The signals file is empty."},
      {"blank only", "\xEF\xBB\xBF \n\t\r\n", "signals_file", "The signals file is empty."},
      {"not utf8", "time,entry:a\n" + ms(0) + ",\xFF", "signals_file", "The signals file must be UTF-8 text."},
      {"first column", "date,entry:a\n", "signals_header", "The first column must be named time."},
      {"no colon", "time,entry\n", "signals_header", "Column \"entry" + column_start},
      {"space before colon", "time,entry :a\n", "signals_header", "Column \"entry :a" + column_start},
      {"other side", "time, buy:a \n", "signals_header", "Column \"buy:a" + column_start},
      {"empty name", "time,entry: \n", "signals_header",
       "Column \"entry:\" needs a name of 1 to 40 characters after the colon."},
      {"41 characters", "time,entry:" + std::string(41, 'n') + "\n", "signals_header",
       "Column \"entry:" + std::string(41, 'n') + "\" needs a name of 1 to 40 characters after the colon."},
      {"same side and name", "time,entry:a,exit:a,ENTRY: a\n", "signals_header", "Column \"ENTRY: a\" appears twice."},
      {"no entry", "time,exit:a,exit:b\n", "signals_header", "Add at least one entry: column."},
      {"time alone", "time\n", "signals_header", "Add at least one entry: column."},
      {"17 rules", seventeen_entries + "\n", "signals_header", "A signals file can have at most 16 rules."},
      {"17 exits", seventeen_exits + "\n", "signals_header", "Add at least one entry: column."},
      {"bad column among 17", seventeen_entries + ",sell:z\n", "signals_header", "Column \"sell:z" + column_start},
      {"header only", "time,entry:a", "signals_file", "The signals file has a header but no rows."},
      {"header and blanks", "time,entry:a\n\n  \n", "signals_file", "The signals file has a header but no rows."},
      {"field count", "\n\ntime,entry:a,exit:b\n\n" + ms(0) + ",1\n", "signals_row",
       "Line 5 has 2 values, the header has 3."},
      {"too many fields", "time,entry:a\n" + ms(0) + ",1,1,1\n", "signals_row",
       "Line 2 has 4 values, the header has 2."},
      {"not a time", "time,entry:a\n\n 2024-3-1 ,1\n", "signals_time",
       "Line 3: \"2024-3-1\" is not a time. Use Unix milliseconds or YYYY-MM-DD HH:MM in UTC."},
      {"negative", "time,entry:a\n-5,1\n", "signals_time",
       "Line 2: \"-5\" is not a time. Use Unix milliseconds or YYYY-MM-DD HH:MM in UTC."},
      {"no candle", "time,entry:a\n2024-03-01 01:00,1\n", "signals_time",
       "Line 2: no candle of BTCUSDT opens at 2024-03-01 01:00. Each time must be the open time of a candle of the "
       "chosen dataset, in UTC."},
      {"after the data", "time,entry:a\n2024-03-06,1\n", "signals_time",
       "Line 2: no candle of BTCUSDT opens at 2024-03-06. Each time must be the open time of a candle of the "
       "chosen dataset, in UTC."},
      {"twice", "time,entry:a\n" + ms(1) + ",1\n\n2024-03-02,0\n", "signals_time",
       "Line 4: the time 2024-03-02 appears twice."},
      {"yes", "time,Entry:fast,EXIT:slow\n" + ms(0) + ",1,yes\n", "signals_value",
       "Line 2, column exit:slow: \"yes\" must be 1, 0 or empty."},
      {"1.0", "time,entry:a\n" + ms(0) + ", 1.0 \n", "signals_value",
       "Line 2, column entry:a: \"1.0\" must be 1, 0 or empty."},
      {"quoted", "time,entry:a\n" + ms(0) + ",\"1\"\n", "signals_value",
       "Line 2, column entry:a: \"\"1\"\" must be 1, 0 or empty."},
      {"two commas", "time,entry:a\n,,\n", "signals_row", "Line 2 has 3 values, the header has 2."},
  };
  for (const FailureCase& c : cases) {
    auto file = parse_signals_file(c.text, "f.csv", five_days());
    ASSERT_FALSE(file) << c.name;
    // The whole error is compared, so a change of wording in the parser has to be made here too.
    EXPECT_EQ(file.error(), support::CodedError::make(c.code, c.message)) << c.name;
  }
}

TEST(SignalsFile, SizeLimitIsInclusive) {
  const std::string body = "time,entry:a\n" + ms(0) + ",1\n";
  // The spaces after the last line feed form one more blank line, which is skipped, so the text
  // reaches exactly 67,108,864 bytes and stays valid.
  std::string exact = body + std::string(kMaxSignalsFileBytes - body.size(), ' ');
  EXPECT_TRUE(parse_signals_file(exact, "f", five_days()));
  exact.push_back(' ');
  EXPECT_EQ(parse_signals_file(exact, "f", five_days()).error(),
            support::CodedError::make("signals_file", "The signals file is larger than 64 MB."));
}

TEST(SignalsFile, CarriageReturnOutsideALineEndStaysInTheText) {
  // A lone carriage return does not end a line, so the second "row" is part of the first.
  auto file = parse_signals_file("time,entry:a\r" + ms(0) + ",1\n" + ms(1) + ",1", "f", five_days());
  ASSERT_FALSE(file);
  // Trimming works only at the ends, so the carriage return stays inside the second field and the
  // rule's name runs on into the time. The third field is then a bare 1 without a side and colon,
  // which fails as a column.
  EXPECT_EQ(file.error().code, "signals_header");
}

}  // namespace
}  // namespace velmar::runs
