/*
 * Runs downloads end to end against a fake exchange on the local machine, and checks the CSV text,
 * the exact error messages and the list of archives asked for. The fixture chains exchange,
 * endpoints, agent and getter, and each test sets switches on the exchange to make archives
 * missing, slow, malformed or incomplete. Expected CSVs are built from the fake's own candle
 * function, so both sides share one source of prices. Continuity checks and the worker batch are
 * also called directly, where a full download would hide the detail under test.
 */
#include "binance/archive_download.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "binance/download_workers.hpp"
#include "datasets/dataset_store.hpp"
#include "fake_candles.hpp"
#include "fake_exchange.hpp"
#include "support/files.hpp"

namespace velmar::binance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using fakes::ArchiveFault;
using fakes::ArchiveSwitches;
using fakes::CsvForm;

constexpr std::int64_t kHour = 3'600'000;
// The default "today": April 2024 is then the current month, and March is the one month that may
// fall back to its days.
const Day kApril10 = sys_days(year(2024) / April / 10);

std::int64_t at(year_month_day day, int hour = 0) { return day_start_millis(sys_days(day)) + hour * kHour; }

// The import CSV the fake's candles give for [from, to) at `step`.
std::string expected_csv(std::string_view symbol, std::int64_t from, std::int64_t to, std::int64_t step) {
  std::string csv = "timestamp,open,high,low,close,volume\n";
  // `to` is exclusive, like the end of a download's window.
  for (std::int64_t t = from; t < to; t += step) csv += fakes::import_line(fakes::fake_candle(symbol, t)) + "\n";
  return csv;
}

class ArchiveDownload : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time apart, and the removal clears
  // what an earlier process with the same id left. The directory is not created here, which lets a
  // test check that a failed download did not create it either.
  ArchiveDownload() : root_(fs::temp_directory_path() / ("velmar-binance-test-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
  }
  ~ArchiveDownload() override { fs::remove_all(root_); }

  support::Result<DownloadedCandles> candles(const Request& r, Day today = kApril10) {
    return download_candles(r, today, get_);
  }
  support::Result<datasets::Dataset> dataset(const Request& r, Day today = kApril10) {
    return download_dataset(root_, r, today, get_);
  }
  std::string error_of(const Request& r, Day today = kApril10) {
    auto got = candles(r, today);
    return got ? "no error" : got.error().display();
  }
  // The archives asked, as "monthly/2024-01" or "daily/2024-03-15" (checksums left out), sorted.
  std::vector<std::string> archives_asked() const {
    std::vector<std::string> asked;
    for (const std::string& path : exchange_.requests()) {
      if (path.ends_with(".CHECKSUM")) continue;
      // "/data/spot/" is 11 characters long, so this cuts out the text between it and "/klines",
      // "monthly" or "daily".
      const std::string kind = path.substr(std::string("/data/spot/").size(), path.find("/klines") - 11);
      // In a file name such as BTCUSDT-1h-2024-01.zip the first dash follows the symbol and the
      // second the interval. The period starts after the second, and the 4 characters of ".zip"
      // are left off its end.
      const std::size_t period = path.find('-', path.rfind('/') + 1);
      const std::size_t period_start = path.find('-', period + 1) + 1;
      asked.push_back(kind + "/" + path.substr(period_start, path.size() - 4 - period_start));
    }
    // Workers ask at the same time, so the order of arrival can differ between runs.
    std::ranges::sort(asked);
    return asked;
  }
  bool root_has_no_dataset() const {
    // A listing that fails counts as false, so a broken store cannot pass for an empty one.
    auto listed = datasets::list_stored_datasets(root_);
    return listed && listed->empty();
  }

  // The order of these members matters: each is built from the ones above it, and they are
  // destroyed in reverse, so the agent and the getter go before the exchange they talk to.
  fakes::FakeExchange exchange_;
  Endpoints endpoints_ = Endpoints::at(exchange_.base_url(), exchange_.base_url());
  std::unique_ptr<http::Agent> agent_ = exchange_agent(endpoints_);
  AgentGet get_{*agent_, endpoints_};
  fs::path root_;
};

TEST_F(ArchiveDownload, AssemblesMonthlyArchivesIntoTheImportCsvAndStoresIt) {
  // The spaces and small letters must be gone from the CSV's file name, the spec and the archive
  // names.
  const Request request{" btcusdt ", "1h", "2024-01-01", "2024-03-31"};
  auto got = candles(request);
  ASSERT_TRUE(got) << got.error();
  const std::int64_t from = at(year(2024) / January / 1), to = at(year(2024) / April / 1);
  EXPECT_EQ(got->csv, expected_csv("BTCUSDT", from, to, kHour));
  EXPECT_EQ(got->file_name, "BTCUSDT-1h-2024-01-01_2024-03-31.csv");
  EXPECT_EQ(got->spec, (datasets::ImportSpec{"BTCUSDT", "Binance", "BTC", "USDT", 3600, datasets::TimestampFormat::unix_millis,
                                             "Binance public data (127.0.0.1), spot klines, SHA-256 verified"}));
  // Checked before the dataset calls below, which download again and would add the same archives a
  // second time.
  EXPECT_EQ(archives_asked(), (std::vector<std::string>{"monthly/2024-01", "monthly/2024-02", "monthly/2024-03"}));

  auto stored = dataset(request);
  ASSERT_TRUE(stored) << stored.error();
  // January, February and March of a leap year have 31 + 29 + 31 = 91 days.
  EXPECT_EQ(stored->manifest.rows, 91u * 24);
  EXPECT_EQ(stored->manifest.first_timestamp, from);
  // Timestamps are open times, so the last one is an hour before the exclusive end.
  EXPECT_EQ(stored->manifest.last_timestamp, to - kHour);
  EXPECT_EQ(support::read_file(root_ / stored->manifest.id / "original.csv", "io"), got->csv);
  // Storing the same content again must succeed and give an equal manifest.
  auto again = dataset(request);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->manifest, stored->manifest);
}

TEST_F(ArchiveDownload, TheArchiveFormsOfOneRangeGiveTheSameCsv) {
  // The range crosses a month's end on a leap day, so two monthly archives are joined, each cut to
  // the window.
  const Request request{"ETHBTC", "4h", "2024-02-27", "2024-03-02"};
  auto plain = candles(request);
  ASSERT_TRUE(plain) << plain.error();
  for (CsvForm form : {CsvForm::header, CsvForm::crlf, CsvForm::microseconds}) {
    exchange_.set_switches({.every = {.csv = form}});
    auto got = candles(request);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->csv, plain->csv);
  }
  // A switch key is the archive's name without ".zip": symbol, interval and period.
  exchange_.set_switches({.archives = {{"ETHBTC-4h-2024-03", {.csv = CsvForm::bad_number}}}});
  EXPECT_EQ(error_of(request), "binance_format: The 2024-03 archive has an unexpected row 3: Binance may have changed "
                               "its format. Nothing was imported.");
  // Forms that would otherwise be taken for a pair that stopped trading, or for an outage.
  exchange_.set_switches({.archives = {{"ETHBTC-4h-2024-03", {.csv = CsvForm::cr_only}}}});
  EXPECT_EQ(error_of(request), "binance_format: The 2024-03 archive ends its lines with carriage returns alone, without "
                               "line feeds: Binance may have changed its format. Nothing was imported.");
  exchange_.set_switches({.archives = {{"ETHBTC-4h-2024-03", {.csv = CsvForm::swapped}}}});
  // The candle named is the one that goes back in time, not the later one that came too early.
  EXPECT_EQ(error_of(request), "binance_format: Binance's ETHBTC 4h archive repeats, reorders or misaligns the candle "
                               "at 2024-03-01 04:00 UTC. Nothing was imported.");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool measures_memory = false;  // freed memory stays in quarantine
#else
constexpr bool measures_memory = true;
#endif

// A memory figure of this process from /proc ("VmRSS:", "VmHWM:"), in bytes.
std::size_t memory_figure(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return std::stoul(line.substr(key.size())) * 1024;
  return 0;
}

TEST_F(ArchiveDownload, PaddedArchivesAreReadOneByOneAndOnlyTheirRowsKept) {
  // Six months of 1d candles, each padded with blank lines to 63 MiB in a ZIP of about 64 KB.
  exchange_.set_switches({.every = {.csv = CsvForm::padded}});
  const Request request{"BTCUSDT", "1d", "2023-01-01", "2023-06-30"};
  // The first run makes the exchange build its archives, so that cost stays out of the figures
  // taken below.
  ASSERT_TRUE(candles(request)) << "the fake builds its archives once";
  // Gives freed heap pages back to the system. Otherwise the baseline would include them, and the
  // measured run could reuse them without showing any growth.
  malloc_trim(0);
  const std::size_t before = memory_figure("VmRSS:");
  // The temporary stream is closed at the end of this statement, so the reset has reached the
  // kernel before the download starts.
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  auto got = candles(request);
  // The sizes are unsigned: without std::min a peak below the baseline would wrap round to a huge
  // number. With it the result is 0.
  const std::size_t peak = memory_figure("VmHWM:") - std::min(memory_figure("VmHWM:"), before);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->csv, expected_csv("BTCUSDT", at(year(2023) / January / 1), at(year(2023) / July / 1), 24 * kHour));
  // Skipped only after the CSV was compared, so a sanitizer build still checks the content.
  if (!measures_memory) GTEST_SKIP() << "memory figures mean nothing under a sanitizer";
  // The texts are read as they are unpacked: not even one month's 63 MiB is held.
  constexpr std::size_t mebibyte = 1u << 20;
  EXPECT_LT(peak, 32 * mebibyte) << peak / mebibyte << " MiB at the peak";
}

TEST_F(ArchiveDownload, TheCurrentMonthComesDayByDay) {
  auto got = candles({"BTCUSDT", "1h", "2024-04-09", "2024-04-09"});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->csv, expected_csv("BTCUSDT", at(year(2024) / April / 9), at(year(2024) / April / 10), kHour));
  // No monthly archive is asked for, since that of the current month is left out of the monthly
  // batch.
  EXPECT_EQ(archives_asked(), (std::vector<std::string>{"daily/2024-04-09"}));

  // Clears the daily archive asked for above, which would otherwise appear in the next list.
  exchange_.clear_requests();
  // March is fetched whole for its last two days; the reader drops the rows before the window.
  ASSERT_TRUE(candles({"BTCUSDT", "1d", "2024-03-30", "2024-04-02"}));
  EXPECT_EQ(archives_asked(), (std::vector<std::string>{"daily/2024-04-01", "daily/2024-04-02", "monthly/2024-03"}));
}

TEST_F(ArchiveDownload, OnTheFirstOfAMonthTheMonthBeforeFallsBackToItsDaysWhenNotYetPublished) {
  const Day april1 = sys_days(year(2024) / April / 1);
  const Request request{"BTCUSDT", "1h", "2024-03-29", "2024-03-31"};
  // The result with the monthly archive in place is the measure for the daily fallback below.
  auto published = candles(request, april1);
  ASSERT_TRUE(published) << published.error();
  EXPECT_EQ(archives_asked(), (std::vector<std::string>{"monthly/2024-03"}));

  exchange_.clear_requests();
  exchange_.set_switches({.archives = {{"BTCUSDT-1h-2024-03", {.missing = true}}}});
  auto by_day = candles(request, april1);
  ASSERT_TRUE(by_day) << by_day.error();
  EXPECT_EQ(by_day->csv, published->csv);
  // The monthly archive is still asked for first; only its absence leads to the three days.
  EXPECT_EQ(archives_asked(),
            (std::vector<std::string>{"daily/2024-03-29", "daily/2024-03-30", "daily/2024-03-31", "monthly/2024-03"}));

  // Changes the switches in place, so March's monthly archive stays missing. Without that the
  // daily archives would not be asked for at all.
  exchange_.change([](ArchiveSwitches& s) { s.archives["BTCUSDT-1h-2024-03-30"].missing = true; });
  EXPECT_EQ(error_of(request, april1), "binance_unavailable: Binance has no BTCUSDT 1h candles for 2024-03-30. Check "
                                       "the pair name, or choose dates when it was trading.");
}

TEST_F(ArchiveDownload, AMissingMonthFurtherBackIsUnavailable) {
  // With today in April, February is two months back and gets no daily fallback, so the message
  // names the month and not a day.
  exchange_.set_switches({.archives = {{"BTCUSDT-1h-2024-02", {.missing = true}}}});
  EXPECT_EQ(error_of({"BTCUSDT", "1h", "2024-01-15", "2024-03-15"}),
            "binance_unavailable: Binance has no BTCUSDT 1h candles for 2024-02. Check the pair name, or choose dates "
            "when it was trading.");
}

TEST_F(ArchiveDownload, GapsAtTheStartInsideAndAtTheEndAreRefused) {
  // The outage from 05:00 to 08:00 takes out three hourly candles, those at 05:00, 06:00 and
  // 07:00. The one for ETHUSDT runs past every date asked for, so its series ends at 19:00 on 31
  // March.
  exchange_.set_switches({
      .listings = {{"NEWUSDT", at(year(2024) / February / 15, 9)}},
      .outages = {{"BTCUSDT", at(year(2024) / February / 10, 5), at(year(2024) / February / 10, 8)},
                  {"ETHUSDT", at(year(2024) / March / 31, 20), at(year(2030) / January / 1)}},
  });
  struct Case {
    Request request;
    std::string error;
  };
  // The listing day decides between two errors: February's archive exists and starts late, a gap,
  // while January has no archive at all and is unavailable. In the last case the daily archives
  // arrive but hold no rows, so the gap starts at the window's own start.
  const std::vector<Case> cases = {
      {{"NEWUSDT", "1h", "2024-02-01", "2024-02-29"},
       "binance_gap: Binance has no NEWUSDT 1h candles before 2024-02-15 09:00 UTC. The pair may have been listed "
       "later. Choose a start on or after that day."},
      {{"NEWUSDT", "1h", "2024-01-20", "2024-02-29"},
       "binance_unavailable: Binance has no NEWUSDT 1h candles for 2024-01. Check the pair name, or choose dates when "
       "it was trading."},
      {{"BTCUSDT", "1h", "2024-02-01", "2024-02-29"},
       "binance_gap: Binance's BTCUSDT 1h archive is missing 3 candle(s) from 2024-02-10 05:00 UTC to 2024-02-10 07:00 "
       "UTC (usually an exchange outage). VELMAR never fills gaps, so choose a range that avoids them."},
      {{"ETHUSDT", "1h", "2024-03-01", "2024-03-31"},
       "binance_gap: Binance has no ETHUSDT 1h candles from 2024-03-31 20:00 UTC on. The pair may have stopped "
       "trading. Choose an earlier end date."},
      {{"ETHUSDT", "1d", "2024-04-01", "2024-04-05"},
       "binance_gap: Binance has no ETHUSDT 1d candles from 2024-04-01 00:00 UTC on. The pair may have stopped "
       "trading. Choose an earlier end date."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.request), c.error) << c.request.symbol << " " << c.request.from;
    EXPECT_FALSE(dataset(c.request));
  }
  // A window that begins after the listing is full from its first midnight and passes.
  EXPECT_TRUE(candles({"NEWUSDT", "1h", "2024-02-16", "2024-02-29"}));
  // The successful call above only builds candles and does not store them, so a dataset found here
  // would have come from a refused request.
  EXPECT_TRUE(root_has_no_dataset());
}

TEST(CheckContinuity, RefusesRepeatsReordersAndMisalignedCandles) {
  constexpr std::int64_t start = 1'704'067'200'000, step = kHour;
  // Offsets are relative to `start`, and the lines stay empty because the check reads open times
  // alone.
  const auto rows = [](std::initializer_list<std::int64_t> offsets) {
    std::vector<ArchiveRow> out;
    for (std::int64_t o : offsets) out.push_back({start + o, ""});
    return out;
  };
  const std::string format = "binance_format: Binance's BTCUSDT 1h archive repeats, reorders or misaligns the candle at ";
  struct Case {
    std::vector<ArchiveRow> rows;
    std::string error;
  };
  // The window holds three hourly candles. Rows 0, 2, 1 and 4 hours contain both a step back and a
  // gap; the step back at 01:00 is named because the whole list is checked for order before any
  // gap is looked for.
  const std::vector<Case> cases = {
      {rows({0, step, step, 2 * step}), format + "2024-01-01 01:00 UTC. Nothing was imported."},
      // Two rows swapped: the one that goes back is named, not a gap before it.
      {rows({0, 2 * step, step}), format + "2024-01-01 01:00 UTC. Nothing was imported."},
      {rows({0, 2 * step, step, 4 * step}), format + "2024-01-01 01:00 UTC. Nothing was imported."},
      {rows({0, step, 0}), format + "2024-01-01 00:00 UTC. Nothing was imported."},
      {rows({0, step + 60'000, 2 * step}), format + "2024-01-01 01:01 UTC. Nothing was imported."},
      {rows({-step, 0}), format + "2023-12-31 23:00 UTC. Nothing was imported."},
      {rows({}), "binance_gap: Binance has no BTCUSDT 1h candles from 2024-01-01 00:00 UTC on. The pair may have "
                 "stopped trading. Choose an earlier end date."},
  };
  for (const Case& c : cases) {
    auto checked = check_continuity(c.rows, start, start + 3 * step, step, "BTCUSDT 1h");
    ASSERT_FALSE(checked) << c.error;
    EXPECT_EQ(checked.error().display(), c.error);
  }
  EXPECT_TRUE(check_continuity(rows({0, step, 2 * step}), start, start + 3 * step, step, "BTCUSDT 1h"));
  // One millisecond before the year 1 there is no four-digit date to show, so the number itself is
  // printed. The last millisecond of the year 9999 is still printed as a date.
  EXPECT_EQ(format_utc_minute(-62'135'596'800'001), "-62135596800001");
  EXPECT_EQ(format_utc_minute(253'402'300'799'999), "9999-12-31 23:59 UTC");
}

TEST_F(ArchiveDownload, AFailedJobStopsTheJobsNotYetStartedAndNothingIsStored) {
  // Ten monthly jobs on six workers: every archive answers slowly and the third fails sooner, so
  // all six workers are busy when it fails and jobs 7 to 10 never start.
  exchange_.set_switches(
      {.archives = {{"BTCUSDT-1d-2023-03", {.status = 500, .delay_ms = 100}}}, .every = {.delay_ms = 400}});
  const std::vector<std::string> periods = {"2023-01", "2023-02", "2023-03", "2023-04", "2023-05",
                                            "2023-06", "2023-07", "2023-08", "2023-09", "2023-10"};
  // The batch is run without building a CSV, so there is no header to count.
  AssembledSize assembled(0);
  // The end is the first of November, so that all ten months fall inside the window.
  const DownloadContext context{get_, "BTCUSDT", "1d", at(year(2023) / January / 1), at(year(2023) / November / 1),
                                assembled};
  auto outcomes = run_download_workers({ArchiveKind::monthly, periods, context});
  // The batch itself succeeds although one job failed: each job reports its own outcome, in the
  // order of `periods`.
  ASSERT_TRUE(outcomes) << outcomes.error();
  ASSERT_EQ(outcomes->size(), 10u);
  const std::string failure = "binance_network: Could not download BTCUSDT-1d-2023-03.zip from 127.0.0.1: HTTP 500. "
                              "Check the internet connection. Nothing was imported.";
  const std::string stopped = "binance_network: Download stopped after an earlier archive failed.";
  // Index 2 fails after 100 ms while the other five workers still wait for their 400 ms answers.
  // Those five finish with rows, and indexes 6 to 9 get the "stopped" error without asking for
  // anything.
  for (std::size_t i = 0; i < 10; ++i) {
    // A null pointer here means that the outcome is not an error, hence the fallback texts below.
    const auto* error = std::get_if<support::CodedError>(&(*outcomes)[i]);
    if (i == 2) EXPECT_EQ(error ? error->display() : "rows", failure);
    else if (i < 6) EXPECT_TRUE(std::holds_alternative<std::vector<ArchiveRow>>((*outcomes)[i])) << i;
    else EXPECT_EQ(error ? error->display() : "ran", stopped) << i;
  }
  const auto asked = archives_asked();
  EXPECT_EQ(asked.size(), 6u);
  // Comparing the text works because the months have two digits, so the names sort by date.
  for (const std::string& a : asked) EXPECT_LT(a, "monthly/2023-07") << a;

  exchange_.clear_requests();
  // The same failure through the full path. The jobs before it have rows, so the third job's own
  // error is the first one met and not the later "stopped" texts.
  auto whole = dataset({"BTCUSDT", "1d", "2023-01-01", "2023-10-31"});
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().display(), failure);
  EXPECT_FALSE(fs::exists(root_)) << "nothing is written before every archive arrived";

  // Both archives are at fault this time. February comes first in the plan, so its absence is
  // reported, whichever answer arrives first.
  exchange_.set_switches({.archives = {{"BTCUSDT-1d-2023-02", {.missing = true}}, {"BTCUSDT-1d-2023-03", {.status = 500}}}});
  EXPECT_EQ(error_of({"BTCUSDT", "1d", "2023-01-01", "2023-10-31"}),
            "binance_unavailable: Binance has no BTCUSDT 1d candles for 2023-02. Check the pair name, or choose dates "
            "when it was trading.")
      << "the first outcome in job order decides";
}

TEST_F(ArchiveDownload, RequestChecksComeBeforeAnyNetworkAccess) {
  // 31 + 29 + 10 = 70 days of 1,440 minutes make 100,800 candles. One day less makes 99,360, which
  // fits.
  EXPECT_EQ(error_of({"BTCUSDT", "1m", "2024-01-01", "2024-03-10"}),
            "binance_request: That range has 100800 1m candles, and a dataset holds up to 100000. At 1m choose at most "
            "69 days, or a longer interval.");
  EXPECT_TRUE(exchange_.requests().empty());
  auto longest = candles({"BTCUSDT", "1m", "2024-01-01", "2024-03-09"});
  ASSERT_TRUE(longest) << longest.error();
  // 99,360 candle lines and the header each end in a line feed.
  EXPECT_EQ(std::count(longest->csv.begin(), longest->csv.end(), '\n'), 99'361);
}

}  // namespace
}  // namespace velmar::binance
