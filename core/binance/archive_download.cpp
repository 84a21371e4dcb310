/*
 * Turns a checked request into an import CSV by fetching whole months first, then single days for
 * the months that have no monthly rows, and joining both in calendar order. The list of MonthPlan
 * entries carries the state between these steps: fetch_months fills in the monthly rows,
 * fetch_days reads which are absent and notes where each month's days start in its batch, and
 * assemble uses both. That order of calls is therefore fixed. The joined rows must pass
 * check_continuity before any CSV is built, and a failing step returns its error at once, so the
 * dataset store is reached only with a complete range.
 */
#include "binance/archive_download.hpp"

#include <map>
#include <optional>
#include <vector>

#include "binance/download_workers.hpp"
#include "datasets/dataset_store.hpp"

namespace velmar::binance {
namespace {

using namespace std::chrono;
using support::CodedError;
using support::Result;

// Its length, line feed included, also starts the byte count that the size limit is checked
// against.
constexpr std::string_view kCsvHeader = "timestamp,open,high,low,close,volume\n";

// One calendar month of the request and how its rows arrive.
struct MonthPlan {
  year_month month{};
  // No value means "fetch by day". An archive that arrived without a row in the window still sets
  // an empty vector here, so its month is not fetched again.
  std::optional<std::vector<ArchiveRow>> monthly_rows{};  // the rows of its monthly archive
  std::vector<std::string> days{};                        // the daily periods, when the month is fetched by day
  std::size_t first_daily_job = 0;                        // where its days start in the daily batch
};

// `period` is a month such as "2024-02" or a day such as "2024-03-30", whichever archive was
// absent.
CodedError unavailable(const CheckedRequest& r, std::string_view period) {
  return CodedError::make_owned("binance_unavailable", "Binance has no " + r.symbol + " " + std::string(r.interval.name) +
                                                           " candles for " + std::string(period) +
                                                           ". Check the pair name, or choose dates when it was trading.");
}

year_month month_of(Day day) {
  const year_month_day date(day);
  return date.year() / date.month();
}

// Both end months are included, and adding a month carries into the next year: 2023-11-20 to
// 2024-01-05 gives 2023-11, 2023-12 and 2024-01.
std::vector<MonthPlan> months_of(const CheckedRequest& r) {
  std::vector<MonthPlan> plan;
  for (year_month m = month_of(r.from); m <= month_of(r.to); m += months{1}) plan.push_back({.month = m});
  return plan;
}

// The days of `month` inside the request, as daily periods.
std::vector<std::string> days_in_range(year_month month, const CheckedRequest& r) {
  // Only the first and last month of a request are cut short: 2024-02-27 to 2024-03-02 gives 27 to
  // 29 for February and 1 to 2 for March.
  const Day first_day = std::max(Day(month / 1), r.from);
  const Day last_day = std::min(Day(month / std::chrono::last), r.to);
  std::vector<std::string> days;
  // The std::chrono:: prefix is needed because the local vector `days` hides the duration type.
  for (Day d = first_day; d <= last_day; d += std::chrono::days(1)) days.push_back(format_date(d));
  return days;
}

// Runs the monthly batch and keeps its archives; the month just before the current one falls back
// to its days when its archive is missing.
Result<void> fetch_months(std::vector<MonthPlan>& plan, const CheckedRequest& r, year_month current,
                          const DownloadContext& context) {
  std::vector<std::string> periods;
  std::vector<MonthPlan*> planned;
  // The current month is left out and so keeps no monthly rows, which sends it to fetch_days.
  // `planned` grows in step with `periods`, so outcome i belongs to planned[i]; its pointers hold
  // because `plan` is not resized here.
  for (MonthPlan& m : plan)
    if (m.month < current) {
      periods.push_back(format_month(m.month));
      planned.push_back(&m);
    }
  // This returns early only when the batch as a whole fails. A single archive's failure is inside
  // its own outcome.
  VELMAR_TRY(std::vector<ArchiveOutcome> outcomes, run_download_workers({ArchiveKind::monthly, periods, context}));
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    // Outcomes are read in job order, so a missing February is reported even when March failed
    // with an error.
    if (auto* error = std::get_if<CodedError>(&outcomes[i])) return support::fail(std::move(*error));
    if (auto* rows = std::get_if<std::vector<ArchiveRow>>(&outcomes[i])) {
      planned[i]->monthly_rows = std::move(*rows);
    } else if (planned[i]->month != current - months{1}) {
      return support::fail(unavailable(r, periods[i]));
    }
  }
  return {};
}

Result<std::vector<ArchiveOutcome>> fetch_days(std::vector<MonthPlan>& plan, const CheckedRequest& r,
                                           const DownloadContext& context) {
  std::vector<std::string> periods;
  for (MonthPlan& m : plan) {
    if (m.monthly_rows) continue;
    m.days = days_in_range(m.month, r);
    // Taken before the insert, so it is the index of this month's first day. With two days of
    // March ahead of it, April starts at 2. When no month needs days the batch is empty.
    m.first_daily_job = periods.size();
    periods.insert(periods.end(), m.days.begin(), m.days.end());
  }
  return run_download_workers({ArchiveKind::daily, periods, context});
}

// Moves the lines instead of copying them, then clears `more` so that no moved-from rows stay
// behind in it.
void append(std::vector<ArchiveRow>& rows, std::vector<ArchiveRow>& more) {
  rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  more = {};
}

// Every archive's rows in the order of the archives; the first failure in that order is the answer.
Result<std::vector<ArchiveRow>> assemble(std::vector<MonthPlan>& plan, std::vector<ArchiveOutcome>& daily,
                                         const CheckedRequest& r) {
  std::vector<ArchiveRow> rows;
  for (MonthPlan& m : plan) {
    if (m.monthly_rows) {
      append(rows, *m.monthly_rows);
      continue;
    }
    for (std::size_t d = 0; d < m.days.size(); ++d) {
      // The daily batch is one flat list over several months; the month's offset plus the day's
      // position finds the outcome.
      ArchiveOutcome& outcome = daily[m.first_daily_job + d];
      if (auto* error = std::get_if<CodedError>(&outcome)) return support::fail(std::move(*error));
      if (std::holds_alternative<MissingArchive>(outcome)) return support::fail(unavailable(r, m.days[d]));
      // std::get throws on another alternative, so the error and the missing archive must be
      // handled first.
      append(rows, std::get<std::vector<ArchiveRow>>(outcome));
    }
  }
  return rows;
}

std::string source_text(const Endpoints& endpoints) {
  return "Binance public data (" + endpoints.archive_host() + "), spot klines, SHA-256 verified";
}

DownloadedCandles output(const CheckedRequest& r, const std::vector<ArchiveRow>& rows, const Endpoints& endpoints) {
  DownloadedCandles out;
  std::size_t size = kCsvHeader.size();
  // One more byte for each line feed, so the reserve covers the whole text and the appends below
  // do not reallocate.
  for (const ArchiveRow& row : rows) size += row.line.size() + 1;
  out.csv.reserve(size);
  out.csv += kCsvHeader;
  for (const ArchiveRow& row : rows) {
    out.csv += row.line;
    out.csv += '\n';
  }
  const std::string interval(r.interval.name);
  out.file_name = r.symbol + "-" + interval + "-" + format_date(r.from) + "_" + format_date(r.to) + ".csv";
  // Milliseconds hold for every archive, since the reader has already converted microsecond times.
  out.spec = datasets::ImportSpec{.symbol = r.symbol,
                                  .venue = "Binance",
                                  .base_currency = r.base,
                                  .quote_currency = r.quote,
                                  .interval_seconds = r.interval.seconds,
                                  .timestamp_format = datasets::TimestampFormat::unix_millis,
                                  .source = source_text(endpoints)};
  return out;
}

// `from` is the first open time without a candle: the window's start when there are no rows, else
// one step after the last row.
CodedError gap_at_end(std::string_view series, std::int64_t from) {
  return CodedError::make_owned("binance_gap", "Binance has no " + std::string(series) + " candles from " +
                                                   format_utc_minute(from) +
                                                   " on. The pair may have stopped trading. Choose an earlier end date.");
}

}  // namespace

Result<void> check_continuity(std::span<const ArchiveRow> rows, std::int64_t start, std::int64_t end,
                              std::int64_t step_millis, std::string_view series) {
  if (rows.empty()) return support::fail(gap_at_end(series, start));
  // Order and grid first, over every row: a repeated or swapped candle is not a missing one.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::int64_t t = rows[i].open_time;
    // Times must rise strictly from `start` on. With an hourly step a candle at 01:01 leaves a
    // remainder of 60,000 ms and is refused.
    if (t < start || (i > 0 && t <= rows[i - 1].open_time) || (t - start) % step_millis != 0)
      return support::fail(CodedError::make_owned(
          "binance_format", "Binance's " + std::string(series) + " archive repeats, reorders or misaligns the candle at " +
                                format_utc_minute(t) + ". Nothing was imported."));
  }
  // `expected` is the open time the next row must have. After 04:00 an hourly series expects
  // 05:00; if 08:00 comes, (08:00 - 05:00) / 1 h = 3 candles are missing, from 05:00 to 07:00.
  std::int64_t expected = start;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::int64_t t = rows[i].open_time;
    // A gap before the very first row reads as a late listing, so it is told apart before the
    // general case.
    if (t > expected && i == 0)
      return support::fail(CodedError::make_owned(
          "binance_gap", "Binance has no " + std::string(series) + " candles before " + format_utc_minute(t) +
                             ". The pair may have been listed later. Choose a start on or after that day."));
    if (t > expected)
      return support::fail(CodedError::make_owned(
          "binance_gap", "Binance's " + std::string(series) + " archive is missing " +
                             std::to_string((t - expected) / step_millis) + " candle(s) from " +
                             format_utc_minute(expected) + " to " + format_utc_minute(t - step_millis) +
                             " (usually an exchange outage). VELMAR never fills gaps, so choose a range that avoids them."));
    expected = t + step_millis;
  }
  // For rows inside the window, a difference here means that the tail is missing.
  if (expected != end) return support::fail(gap_at_end(series, expected));
  return {};
}

Result<DownloadedCandles> download_candles(const Request& request, Day today, const HttpGet& get) {
  VELMAR_TRY(const CheckedRequest r, check_request(request, today));
  const std::int64_t start = day_start_millis(r.from);
  // The request's last day is included, so the exclusive end is the midnight after it.
  const std::int64_t end = day_start_millis(r.to + days(1));
  // One count serves both batches, so the limits hold for the download as a whole and not for each
  // archive.
  AssembledSize assembled(kCsvHeader.size());
  const DownloadContext context{get, r.symbol, r.interval.name, start, end, assembled};
  std::vector<MonthPlan> plan = months_of(r);
  VELMAR_CHECK(fetch_months(plan, r, month_of(today), context));
  VELMAR_TRY(std::vector<ArchiveOutcome> daily, fetch_days(plan, r, context));
  VELMAR_TRY(const std::vector<ArchiveRow> rows, assemble(plan, daily, r));
  const std::string series = r.symbol + " " + std::string(r.interval.name);
  // Widened to 64 bits before the multiplication; a daily step is 86,400 * 1000 = 86,400,000 ms.
  VELMAR_CHECK(check_continuity(rows, start, end, std::int64_t{r.interval.seconds} * 1000, series));
  return output(r, rows, get.endpoints());
}

Result<datasets::Dataset> download_dataset(const std::filesystem::path& root, const Request& request, Day today,
                                           const HttpGet& get) {
  // Not const, so that the spec can be moved into the store below.
  VELMAR_TRY(DownloadedCandles candles, download_candles(request, today, get));
  return datasets::store_dataset(root, candles.csv, candles.file_name, std::move(candles.spec));
}

}  // namespace velmar::binance
