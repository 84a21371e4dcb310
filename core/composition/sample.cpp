/*
 * Builds fixed daily data from two tables of closes, with the instrument symbol as the only input.
 * sample_price_series finds the table and puts it on a ten-day axis; sample_candles starts from
 * that series and computes the other columns from its closes, so both agree on closes, unit and
 * times.
 */
#include "composition/sample.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace velmar::composition {

namespace {

constexpr std::int64_t kFirstOpenMs = 1'577'836'800'000;  // 2020-01-01 00:00 UTC
constexpr std::int64_t kDayMs = 86'400'000;

struct SampleInstrument {
  std::string_view symbol;
  std::array<double, 10> closes;
};

constexpr std::array<SampleInstrument, 2> kInstruments = {{
    {"SAMPLE:ALPHA", {10, 11, 13, 12, 15, 14, 16, 18, 17, 20}},
    {"SAMPLE:BETA", {25, 24, 22, 23, 20, 21, 19, 17, 18, 15}},
}};

// The ten timestamps match the ten closes of each instrument; if one count changes without the
// other, Series::check fails. The interval 86'400 is kDayMs in seconds.
Alignment sample_alignment(std::string_view symbol) {
  std::vector<std::int64_t> times;
  for (std::int64_t i = 0; i < 10; ++i) times.push_back(kFirstOpenMs + i * kDayMs);
  return Alignment(MarketContext{std::string(symbol), "SAMPLE", "USD", "UTC", "Synthetic daily", "sample", 86'400},
                   std::move(times));
}

// Leaving out an unknown value would shift later ones to earlier positions; the sample series has
// none, so indices still match the dates.
std::vector<double> collect_known_values(const Observations& observations) {
  std::vector<double> out;
  for (std::size_t i = 0; i < observations.size(); ++i) {
    if (auto value = observations.at(i)) out.push_back(*value);
  }
  return out;
}

// The first candle has no previous close and opens at its own: closes 10, 11, 13 give opens 10,
// 10, 11.
std::vector<double> sample_opens(const std::vector<double>& closes) {
  std::vector<double> opens;
  for (std::size_t i = 0; i < closes.size(); ++i) opens.push_back(closes[i == 0 ? 0 : i - 1]);
  return opens;
}

std::vector<double> sample_highs(const std::vector<double>& opens, const std::vector<double>& closes) {
  std::vector<double> highs;
  for (std::size_t i = 0; i < closes.size(); ++i) highs.push_back(std::max(opens[i], closes[i]) + 1);
  return highs;
}

std::vector<double> sample_lows(const std::vector<double>& opens, const std::vector<double>& closes) {
  std::vector<double> lows;
  for (std::size_t i = 0; i < closes.size(); ++i) lows.push_back(std::min(opens[i], closes[i]) - 1);
  return lows;
}

std::vector<double> sample_volumes(std::size_t count) {
  std::vector<double> volumes;
  for (std::size_t i = 0; i < count; ++i) volumes.push_back(100.0 + 10.0 * static_cast<double>(i));
  return volumes;
}

}  // namespace

Result<Series> sample_price_series(std::string_view instrument) {
  auto found = std::ranges::find(kInstruments, instrument, &SampleInstrument::symbol);
  if (found == kInstruments.end()) {
    return fail("unavailable_dataset",
                "Select an available versioned sample instrument. No live provider is configured.");
  }
  return Series{Unit::price("USD"), sample_alignment(found->symbol),
                Observations(std::vector<double>(found->closes.begin(), found->closes.end())), 0};
}

Result<Candles> sample_candles(std::string_view instrument) {
  VELMAR_TRY(Series series, sample_price_series(instrument));
  std::vector<double> closes = collect_known_values(series.values);
  std::vector<double> opens = sample_opens(closes);
  std::vector<double> highs = sample_highs(opens, closes);
  std::vector<double> lows = sample_lows(opens, closes);
  // opens is moved only here, after highs and lows have read it; closes is not moved, as its size
  // is still needed for the volumes.
  return Candles{series.unit,
                 series.alignment,
                 Observations(std::move(opens)),
                 Observations(std::move(highs)),
                 Observations(std::move(lows)),
                 series.values,
                 Observations(sample_volumes(closes.size())),
                 0};
}

}  // namespace velmar::composition
