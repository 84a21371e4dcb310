/*
 * Generates a public-data snapshot as JSON text from fixed tables and a sine curve, with no clock
 * or network, so the same generated_at gives the same bytes. fake_snapshot_document puts together
 * the sources, the daily series and the event calendar. The points come from fake_series_value,
 * which callers can also use to work out the value to expect for a day. Series and events refer to
 * sources by id, so an id used in them needs an entry in the source list. Times are milliseconds
 * since the Unix epoch, in UTC.
 */
#include "fake_snapshot_data.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cmath>

namespace velmar::fakes {
namespace {

using nlohmann::ordered_json;
using namespace std::chrono;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kHourMs = 3'600'000;

// Values move within base plus or minus swing: 4.0 and 0.6 give 3.4 to 4.6.
struct FakeSeries {
  std::string_view id, source_id, title, topic, unit;
  double base, swing;
};
constexpr std::array<FakeSeries, 3> kSeries{{
    {"treasury.par.10y", "treasury", "US Treasury yield, 10 years", "Rates", "Percent a year, par yield", 4.0, 0.6},
    {"treasury.par.2y", "treasury", "US Treasury yield, 2 years", "Rates", "Percent a year, par yield", 4.6, 0.5},
    {"ecb.EXR.D.USD.EUR.SP00.A", "ecb", "Euro reference rate in US dollars", "Currencies", "US dollars per euro", 1.09,
     0.04},
}};

// FOMC statement days of 2023 and 2024.
constexpr std::array<year_month_day, 16> kFomcDays{{
    2023y / 2 / 1, 2023y / 3 / 22, 2023y / 5 / 3,  2023y / 6 / 14, 2023y / 7 / 26, 2023y / 9 / 20,
    2023y / 11 / 1, 2023y / 12 / 13, 2024y / 1 / 31, 2024y / 3 / 20, 2024y / 5 / 1,  2024y / 6 / 12,
    2024y / 7 / 31, 2024y / 9 / 18, 2024y / 11 / 7, 2024y / 12 / 18,
}};

// Midnight UTC of the day: 2 January 1970 gives 86'400'000.
std::int64_t millis_of(year_month_day day) { return sys_days(day).time_since_epoch().count() * kDayMs; }

// The check times are a constant and do not follow generated_at.
ordered_json source(std::string_view id, std::string_view name, std::string_view url) {
  return ordered_json{{"id", id},
                      {"name", name},
                      {"url", url},
                      {"license", "Public domain (made-up test data)"},
                      {"termsUrl", std::string(url) + "/terms"},
                      {"citation", std::string(name) + ", made-up test data"},
                      {"status", "ok"},
                      {"checkedAt", kFakeLastSuccessAt},
                      {"lastSuccessAt", kFakeLastSuccessAt},
                      {"problems", ordered_json::array()},
                      {"notes", ordered_json::array({"Test data of the fake snapshot service."})},
                      {"summary", std::string(name) + " figures."}};
}

ordered_json series(const FakeSeries& s) {
  ordered_json points = ordered_json::array();
  // The end day is excluded. Weekends get no point, so the series has gaps that a reader must not
  // take for missing data.
  for (std::int64_t day = kFakeFirstDay; day < kFakeEndDay; day += kDayMs) {
    const weekday wd{sys_days(days(day / kDayMs))};
    if (wd == Saturday || wd == Sunday) continue;
    points.push_back(ordered_json::array({day, fake_series_value(s.id, day)}));
  }
  return ordered_json{{"id", s.id},       {"sourceId", s.source_id}, {"title", s.title},
                      {"topic", s.topic}, {"region", "US"},         {"unit", s.unit},
                      {"frequency", "daily"}, {"revises", false},   {"points", std::move(points)}};
}

ordered_json event(std::string id, std::string_view source_id, std::int64_t time, std::string_view title,
                   std::string_view kind, bool all_day = false) {
  return ordered_json{{"id", std::move(id)}, {"sourceId", source_id}, {"time", time}, {"allDay", all_day},
                      {"title", title},      {"kind", kind},          {"scheduled", true}};
}

// Pads to two digits, 3 to "03" and 12 to "12", so event ids carry dates such as 2024-01-31.
std::string two_digits(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }
std::string day_text(year_month_day d) {
  return std::to_string(static_cast<int>(d.year())) + "-" + two_digits(static_cast<unsigned>(d.month())) + "-" +
         two_digits(static_cast<unsigned>(d.day()));
}

// Events are grouped by kind and not sorted by time: 16 statements, then a CPI and a jobs release
// for each of 24 months, then one all-day event, 65 in all.
ordered_json calendar() {
  ordered_json events = ordered_json::array();
  // The hour is 19:00 UTC on all dates, with no shift for daylight saving time.
  for (const year_month_day& d : kFomcDays)
    events.push_back(event("fomc-" + day_text(d), "fed", millis_of(d) + 19 * kHourMs, "FOMC statement", "fomc"));
  for (int y = 2023; y <= 2024; ++y)
    for (unsigned m = 1; m <= 12; ++m) {
      // The type is written in full because the variable being declared hides the name month.
      const year_month month{year(y), std::chrono::month(m)};
      // Dividing a year_month by 12 sets the day, so this is the 12th of the month, even on a
      // weekend such as 12 May 2024.
      const year_month_day cpi = month / 12;
      // Friday[1] is the first Friday, and the conversion finds its date: March 2024 gives
      // 2024-03-01.
      const year_month_day jobs{month / Friday[1]};
      events.push_back(event("cpi-" + day_text(cpi), "blsreleases", millis_of(cpi) + 13 * kHourMs + 30 * 60'000,
                             "Consumer Price Index", "us_cpi_release"));
      events.push_back(event("jobs-" + day_text(jobs), "blsreleases", millis_of(jobs) + 13 * kHourMs + 30 * 60'000,
                             "Employment Situation", "us_jobs_release"));
    }
  // An all-day event carries midnight UTC as its time.
  events.push_back(event("fomc-minutes-2024-07-10", "fed", millis_of(2024y / 7 / 10), "FOMC minutes", "fomc", true));
  return events;
}

}  // namespace

double fake_series_value(std::string_view series_id, std::int64_t day) {
  for (const FakeSeries& s : kSeries)
    if (s.id == series_id) {
      // Counts calendar days, so the curve moves on over weekends: a Friday at n = 4 is followed
      // by a Monday at n = 7. A time within the day is dropped by the integer division.
      const double n = static_cast<double>((day - kFakeFirstDay) / kDayMs);
      // Rounded to three decimals. For base 4.0 and swing 0.6, n = 0 gives 4.0 and n = 45 gives
      // 4.0 + 0.6 * sin(1) = 4.505. A full wave takes about 283 days.
      return std::round((s.base + s.swing * std::sin(n / 45.0)) * 1000.0) / 1000.0;
    }
  // An unknown id gives 0 and no error, so a mistyped id looks like a real value.
  return 0;
}

std::string fake_snapshot_document(std::int64_t generated_at) {
  // These four ids are the ones the series table and the calendar refer to; renaming one here
  // means renaming it there.
  ordered_json sources = ordered_json::array({
      source("treasury", "US Treasury", "https://treasury.example"),
      source("ecb", "European Central Bank", "https://ecb.example"),
      source("fed", "Federal Reserve", "https://fed.example"),
      source("blsreleases", "Bureau of Labor Statistics release calendar", "https://bls.example"),
  });
  ordered_json all_series = ordered_json::array();
  for (const FakeSeries& s : kSeries) all_series.push_back(series(s));
  const ordered_json document{{"format", "velmar.public-data"}, {"formatVersion", 1},
                              {"generatedAt", generated_at},    {"sources", std::move(sources)},
                              {"series", std::move(all_series)}, {"events", calendar()}};
  return document.dump(2) + "\n";
}

}  // namespace velmar::fakes
