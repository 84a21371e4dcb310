/*
 * Checks the cutoff parser against accepted and refused texts, and the trimming of a small hourly
 * dataset around one midnight. The dataset comes from the real CSV import, so its manifest is
 * filled in as in normal use.
 */
#include "datasets/ai_cutoff.hpp"

#include <gtest/gtest.h>

#include "datasets/csv_import.hpp"
#include "datasets/test_fixtures.hpp"

namespace velmar::datasets {
namespace {

constexpr std::int64_t kMarch1st2024 = 1'709'251'200'000;

TEST(ParseCutoffDate, ReadsCalendarDatesOnly) {
  EXPECT_EQ(parse_cutoff_date("2024-03-01"), kMarch1st2024);
  // The trailing no-break space takes two bytes in UTF-8, so trimming has to handle more than
  // ASCII white space.
  EXPECT_EQ(parse_cutoff_date(" \t2024-03-01\u00a0"), kMarch1st2024);
  EXPECT_EQ(parse_cutoff_date("1970-01-01"), 0);
  EXPECT_EQ(parse_cutoff_date("2024-02-29"), kMarch1st2024 - 86'400'000);
  // Dates before 1970 are accepted and give negative times.
  EXPECT_EQ(parse_cutoff_date("1969-12-31"), -86'400'000);
  const auto refused = CodedError::make("ai_cutoff", "The AI data cutoff must be a date written as YYYY-MM-DD.");
  for (std::string_view text : {"", "   ", "2024-02-30", "2023-02-29", "2024-03-01T00:00", "2024-13-01", "24-03-01",
                                "2024/03/01", "2024-03-01x", "+2024-03-01"}) {
    EXPECT_EQ(parse_cutoff_date(text).error(), refused) << text;
  }
}

TEST(DatasetBeforeCutoff, KeepsCandlesClosedByTheCutoffUnderTheWholeManifest) {
  // Hourly candles from 2024-02-29 21:00 to 2024-03-01 02:00.
  const std::int64_t first = kMarch1st2024 - 3 * 3'600'000;
  auto d = import_csv(testing::hourly_csv(6, first), "btc.csv", testing::hourly_spec());
  ASSERT_TRUE(d.has_value());

  auto cut = dataset_before_cutoff(*d, kMarch1st2024);
  ASSERT_TRUE(cut.has_value());
  ASSERT_EQ(cut->candles.size(), 3u);  // the 23:00 candle closes at the cutoff and is kept
  EXPECT_EQ(cut->candles.back().open_time, kMarch1st2024 - 3'600'000);
  EXPECT_EQ(cut->manifest, d->manifest);
  EXPECT_EQ(cut->manifest.rows, 6u);
  EXPECT_EQ(d->candles.size(), 6u);

  // A cutoff after the last close keeps all six candles.
  EXPECT_EQ(dataset_before_cutoff(*d, kMarch1st2024 + 86'400'000)->candles, d->candles);
  // The first candle closes at first + 3,600,000, so a cutoff one millisecond earlier leaves
  // nothing and must be an error, not an empty dataset.
  auto none = dataset_before_cutoff(*d, first + 3'599'999);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().code, "ai_cutoff");
  EXPECT_EQ(none.error().message,
            "No candle of this dataset closed before the AI data cutoff set by the owner. Use a dataset that starts "
            "earlier, or ask the owner to move the cutoff.");
}

}  // namespace
}  // namespace velmar::datasets
