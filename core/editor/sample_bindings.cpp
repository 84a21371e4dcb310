/*
 * Supplies built-in sample data for the steps that have no upstream calculation, keyed by step id.
 * A price series step gets its instrument's sample series as it is; a candles step gets flat
 * candles that borrow only the unit and market from that series. Other steps, and instruments
 * without a sample, are left out without an error.
 */
#include "editor/sample_bindings.hpp"

#include <algorithm>
#include <cstdint>

#include "composition/sample.hpp"
#include "composition/timeframe.hpp"

namespace velmar::editor {
namespace {

using composition::NodeValue;

constexpr std::string_view kDefaultInstrument = "SAMPLE:ALPHA";
constexpr std::uint32_t kDefaultTimeframeSeconds = 60;
constexpr std::int64_t kFirstOpenMs = 1'577'836'800'000;  // 2020-01-01 00:00 UTC
constexpr std::uint32_t kSpanSeconds = 259'200;            // three days
// Keeps long timeframes usable: one week is 604,800 seconds, so the division by the span gives 0
// and this minimum applies.
constexpr std::size_t kMinCandles = 3;

// A missing param and one that is not a string both give the fallback. The view points into the
// step or the fallback, so it must not outlive them.
std::string_view text_param(const strategy::GraphStep& step, std::string_view id, std::string_view otherwise) {
  auto it = step.params.find(id);
  if (it == step.params.end() || !it->second.is_string()) return otherwise;
  return it->second.get_ref<const std::string&>();
}

std::uint32_t timeframe_seconds(const strategy::GraphStep& step) {
  return composition::parse_timeframe(text_param(step, "timeframe", "")).value_or(kDefaultTimeframeSeconds);
}

// The timeframe must not be zero, since it divides the span. For 4h, 259,200 / 14,400 gives 18
// candles.
composition::Candles constant_candles(const composition::Series& sample, std::uint32_t timeframe) {
  const std::size_t count = std::max<std::size_t>(kSpanSeconds / timeframe, kMinCandles);
  std::vector<std::int64_t> timestamps(count);
  for (std::size_t i = 0; i < count; ++i)
    timestamps[i] = kFirstOpenMs + static_cast<std::int64_t>(i) * timeframe * 1000;
  composition::MarketContext market = sample.alignment.market();
  // The sample's own interval would contradict the new timestamps, so the copied market gets the
  // requested one.
  market.interval_seconds = timeframe;
  const composition::Observations ones(std::vector<double>(count, 1.0));
  return composition::Candles{.unit = sample.unit,
                              .alignment = composition::Alignment(std::move(market), std::move(timestamps)),
                              .open = ones,
                              .high = ones,
                              .low = ones,
                              .close = ones,
                              .volume = ones,
                              .warmup = 0};
}

}  // namespace

std::optional<std::pair<std::string, NodeValue>> sample_series_for_node(const strategy::GraphStep& step) {
  const bool candles = step.kind == strategy::kCandlesKind;
  if (!candles && step.kind != strategy::kPriceSeriesKind) return std::nullopt;
  auto sample = composition::sample_price_series(text_param(step, "instrument", kDefaultInstrument));
  // This applies to candles as well, because their unit and market come from the instrument's
  // sample.
  if (!sample) return std::nullopt;
  if (candles) return std::pair<std::string, NodeValue>{step.id, constant_candles(*sample, timeframe_seconds(step))};
  return std::pair<std::string, NodeValue>{step.id, std::move(*sample)};
}

strategy::SourceBindings sample_bindings(const std::vector<strategy::GraphStep>& steps) {
  strategy::SourceBindings bound;
  for (const strategy::GraphStep& step : steps) {
    // If two steps share an id, the later one replaces the earlier.
    if (auto binding = sample_series_for_node(step)) bound.insert_or_assign(binding->first, std::move(binding->second));
  }
  return bound;
}

}  // namespace velmar::editor
