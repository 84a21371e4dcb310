/*
 * Validates a chart's candles and turns them into Heikin Ashi candles or CSV text. Both
 * conversions run check_chart_candles first and pass its error on, so their arithmetic can count
 * on finite, positive prices in strictly rising time order. Each Heikin Ashi candle is built from
 * the one before it, so that loop has to run from oldest to newest, while CSV rows do not depend
 * on each other.
 */
#include "binance/chart_tools.hpp"

#include <algorithm>
#include <cmath>

#include "binance/utc_calendar.hpp"
#include "support/number_format.hpp"

namespace velmar::binance {
namespace {

bool has_possible_values(const LiveCandle& c) {
  const bool prices = std::isfinite(c.open) && std::isfinite(c.high) && std::isfinite(c.low) && std::isfinite(c.close) &&
                      c.open > 0 && c.high > 0 && c.low > 0 && c.close > 0;
  // Low and high are held against both open and close, from which low <= high follows. Volumes
  // need only be finite, so negative ones pass.
  return prices && c.low <= std::min(c.open, c.close) && c.high >= std::max(c.open, c.close) &&
         std::isfinite(c.volume) && std::isfinite(c.quote_volume);
}

// (a + b) × 0.5 and (((o + h) + l) + c) × 0.25 in that order. Where a sum of finite prices would
// pass the largest float, the terms are scaled first; scaling by a power of two changes no bits,
// so both forms agree wherever the plain one is finite.
double half_sum(double a, double b) {
  const double plain = (a + b) * 0.5;
  // For 1.5e308 and 1.6e308 the sum is infinite, while 0.75e308 + 0.8e308 gives 1.55e308.
  return std::isfinite(plain) ? plain : a * 0.5 + b * 0.5;
}

double quarter_sum(double o, double h, double l, double c) {
  const double plain = (((o + h) + l) + c) * 0.25;
  return std::isfinite(plain) ? plain : ((o * 0.25 + h * 0.25) + l * 0.25) + c * 0.25;
}

// The ASCII letters and digits of `text`, lower-cased.
std::string column_word(std::string_view text) {
  // Bytes outside ASCII match no range and drop out, so "1000-SATS" becomes "1000sats". No comma
  // or quote can reach the CSV header this way.
  std::string word;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') word.push_back(static_cast<char>(c - 'A' + 'a'));
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) word.push_back(c);
  }
  return word;
}

}  // namespace

support::Result<void> check_chart_candles(std::span<const LiveCandle> candles) {
  if (candles.size() > kMaxChartCandles)
    return support::fail(support::CodedError::make_owned(
        "size_limit", "A chart sends at most " + std::to_string(kMaxChartCandles) + " candles."));
  for (std::size_t i = 0; i < candles.size(); ++i) {
    // Values are judged before order, so a candle wrong in both ways reports bad_candle. Equal
    // open times are refused, but gaps between candles are not.
    if (!has_possible_values(candles[i])) return support::fail("bad_candle", "A candle has impossible prices.");
    if (i > 0 && candles[i].open_time <= candles[i - 1].open_time)
      return support::fail("time_alignment", "Candles must go from oldest to newest, one per open time.");
  }
  return {};
}

support::Result<std::vector<LiveCandle>> heikin_ashi(std::span<const LiveCandle> candles) {
  VELMAR_CHECK(check_chart_candles(candles));
  std::vector<LiveCandle> out;
  out.reserve(candles.size());
  for (const LiveCandle& c : candles) {
    const double close = quarter_sum(c.open, c.high, c.low, c.close);
    // Later opens come from the previous Heikin Ashi candle, not from the source candle.
    const double open = out.empty() ? half_sum(c.open, c.close) : half_sum(out.back().open, out.back().close);
    // The derived open can lie outside the source range. With an open of 11, a source candle of 9,
    // 10, 8, 9 gets a high of 11, not 10.
    const double high = std::max(std::max(c.high, open), close);
    const double low = std::min(std::min(c.low, open), close);
    // The divisor is an average of positive prices, so it is above zero.
    const double reference = out.empty() ? open : out.back().close;
    out.push_back({c.open_time, open, high, low, close, c.volume, c.quote_volume, (close / reference - 1) * 100});
  }
  return out;
}

support::Result<std::string> candles_csv(std::string_view base, std::string_view quote,
                                         std::span<const LiveCandle> candles) {
  VELMAR_CHECK(check_chart_candles(candles));
  std::string csv = "open_time_utc,open,high,low,close,volume_" + column_word(base) + ",volume_" + column_word(quote) + "\n";
  // The 96 bytes per row are only an estimate that saves reallocations; longer rows still fit, as
  // the string grows.
  csv.reserve(csv.size() + candles.size() * 96);
  for (const LiveCandle& c : candles) {
    csv += format_utc_second(c.open_time);
    for (double v : {c.open, c.high, c.low, c.close, c.volume, c.quote_volume}) (csv += ',') += support::format_plain(v);
    csv += '\n';
  }
  return csv;
}

}  // namespace velmar::binance
