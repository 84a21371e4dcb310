// The chart requests the page sends back, read as the market commands read them: the candles of
// market_heikin_ashi and the indicator requests of market_indicators over the page's closes. Input:
// a JSON object {"candles": [...]} or {"openTimes": [...], "closes": [...], "intervalSeconds": n,
// "quote": "...", "requests": [...]}. Answers have one value per candle, and every figure is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binance/chart_tools.hpp"
#include "binance/market_records.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

namespace {

// Input that the reader or the conversion refuses is a normal outcome and ends the run quietly.
// Only an accepted answer is held to its rules: as many candles as were read, with no infinity or
// NaN in their prices.
void heikin_ashi(const support::Json& candles) {
  auto read = binance::read_live_candles(candles);
  if (!read) return;
  auto ha = binance::heikin_ashi(*read);
  if (!ha) return;
  fuzz::require(ha->size() == read->size(), "one candle for each");
  for (const binance::LiveCandle& c : *ha)
    fuzz::require(std::isfinite(c.open) && std::isfinite(c.high) && std::isfinite(c.low) && std::isfinite(c.close),
                  "Heikin Ashi prices are finite");
}

void indicators(const support::Json& args) {
  std::vector<std::int64_t> open_times;
  std::vector<double> closes;
  // The key is looked up before it is indexed because args is const, and indexing a const object
  // by a missing key is not allowed.
  const support::Json* times = args.contains("openTimes") ? &args["openTimes"] : nullptr;
  const support::Json* values = args.contains("closes") ? &args["closes"] : nullptr;
  if (times == nullptr || values == nullptr || !times->is_array() || !values->is_array()) return;
  for (const auto& t : *times) {
    // Non-negative JSON integers are held as unsigned, so one above INT64_MAX would turn negative
    // in the conversion below.
    if (!t.is_number_integer() || (t.is_number_unsigned() && t.get<std::uint64_t>() > INT64_MAX)) return;
    open_times.push_back(t.get<std::int64_t>());
  }
  for (const auto& v : *values) {
    if (!v.is_number()) return;
    closes.push_back(v.get<double>());
  }
  const auto interval = args.value("intervalSeconds", support::Json(3600));
  if (!interval.is_number_unsigned() || interval.get<std::uint64_t>() > UINT32_MAX) return;
  const auto quote = args.value("quote", support::Json("USDT"));
  if (!quote.is_string() || !args.contains("requests")) return;
  auto requests = binance::read_indicator_requests(args["requests"]);
  if (!requests) return;
  // The lengths of the two arrays are not compared beforehand, so chart_indicators also meets
  // times and closes that do not match and may refuse them.
  auto results = binance::chart_indicators(open_times, closes, interval.get<std::uint32_t>(), quote.get<std::string>(),
                                           *requests);
  if (!results) return;
  // With no closes the number of results is left open; otherwise each request must have its own.
  fuzz::require(closes.empty() || results->size() == requests->size(), "one result per request");
  for (const binance::IndicatorResult& r : *results) {
    for (const binance::IndicatorLine& line : r.lines) {
      // Checked against the closes, so a line must keep a place for every candle, even where its
      // value is not known.
      fuzz::require(line.values.size() == closes.size(), "one value per candle");
      fuzz::require(line.values.all_known_finite(), "known values are finite");
    }
  }
  // An accepted answer must also be writable, so a failure to form the JSON counts as a finding.
  fuzz::require(binance::indicator_results_json(*results).has_value(), "results write as JSON");
}

}  // namespace

// The key "candles" decides the path: an object that holds it goes to the Heikin Ashi check, even
// if it has indicator fields too. Text that is not a JSON object is passed over. The return value
// is 0 on every path, as broken rules are reported through fuzz::require.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto args = support::parse_json(fuzz::text_of(data, size));
  if (!args || !args->is_object()) return 0;
  if (args->contains("candles")) heikin_ashi((*args)["candles"]);
  else indicators(*args);
  return 0;
}
