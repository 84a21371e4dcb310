/*
 * Converts between timeframe texts and seconds, groups a time axis into longer candles and decides
 * whether a series may return to the run's axis. Grouping works on open times in milliseconds and
 * keeps a group only when it is complete. Both checks test for a zero interval before taking a
 * remainder, and their error messages use timeframe_label.
 */
#include "composition/timeframe.hpp"

#include <array>
#include <utility>

namespace velmar::composition {

namespace {

constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> kNamedTimeframes = {{
    {"1m", 60},
    {"5m", 300},
    {"15m", 900},
    {"30m", 1800},
    {"1h", 3600},
    {"4h", 14400},
    {"1d", 86400},
}};

struct LabelUnit {
  std::uint32_t seconds;
  char letter;
};
// Largest unit first, because timeframe_label takes the first that divides: 172800 becomes "2d",
// not "48h".
constexpr std::array<LabelUnit, 3> kLabelUnits = {{{86400, 'd'}, {3600, 'h'}, {60, 'm'}}};

// Rounds down where C++ division rounds toward zero. For -30000 / 60000 the quotient is 0 and
// becomes -1, which puts times before 1970 in the group that holds them.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::optional<std::uint32_t> parse_timeframe(std::string_view text) {
  for (const auto& [name, seconds] : kNamedTimeframes) {
    if (name == text) return seconds;
  }
  return std::nullopt;
}

// Zero seconds divides evenly by the first unit and gives "0d".
std::string timeframe_label(std::uint32_t seconds) {
  for (const auto& [name, value] : kNamedTimeframes) {
    if (value == seconds) return std::string(name);
  }
  for (const auto& unit : kLabelUnits) {
    if (seconds % unit.seconds == 0) return std::to_string(seconds / unit.seconds) + unit.letter;
  }
  return std::to_string(seconds) + 's';
}

Result<ResamplePlan> plan_resample(const Alignment& input, std::uint32_t target_seconds) {
  const std::uint32_t interval = input.market().interval_seconds;
  if (target_seconds < interval) {
    return fail(CodedError::make_owned("timeframe_finer",
                                       "To " + timeframe_label(target_seconds) + " cannot make data finer than its " +
                                           timeframe_label(interval) + " input. Use a higher timeframe."));
  }
  // The zero test must come first, or the remainder would divide by zero.
  if (interval == 0 || target_seconds % interval != 0) {
    return fail(CodedError::make_owned("timeframe", timeframe_label(target_seconds) + " is not a whole number of " +
                                                        timeframe_label(interval) + " candles."));
  }
  const std::size_t per_group = target_seconds / interval;
  const std::int64_t target_ms = std::int64_t{target_seconds} * 1000;
  // Distance from a group's open to the open of its last candle: 23 hours for 1h into 1d.
  const std::int64_t span = target_ms - std::int64_t{interval} * 1000;
  auto times = input.timestamps();
  std::vector<std::int64_t> group_times;
  ResamplePlan plan;
  for (std::size_t first = 0; first < times.size();) {
    // Groups lie on a grid counted from the Unix epoch, not from the first candle, so a 1d group
    // starts at UTC midnight.
    std::int64_t start = floor_div(times[first], target_ms) * target_ms;
    std::size_t last = first;
    while (last + 1 < times.size() && times[last + 1] < start + target_ms) ++last;
    // The count alone would accept a group with a stray candle in place of a missing one, so the
    // first and last open times must match too. Incomplete groups are dropped, not filled.
    if (last - first + 1 == per_group && times[first] == start && times[last] == start + span) {
      group_times.push_back(start);
      plan.source_indexes.push_back(last);
    }
    first = last + 1;
  }
  MarketContext market = input.market();
  market.interval_seconds = target_seconds;
  plan.alignment = Alignment(std::move(market), std::move(group_times));
  return plan;
}

Result<Alignment> check_back_to_run(const Alignment& series, const std::optional<Alignment>& run) {
  if (!run) return fail("timeframe", "Back to run timeframe needs one Price Series or Candles market in the strategy.");
  const MarketContext& s = series.market();
  const MarketContext& r = run->market();
  // Calendar and session are not compared, so a difference there does not block the way back.
  if (s.symbol != r.symbol || s.venue != r.venue || s.currency != r.currency || s.timezone != r.timezone) {
    return fail("time_alignment", "Back to run timeframe only brings back series of the strategy's own market.");
  }
  const std::uint32_t is = s.interval_seconds;
  const std::uint32_t ir = r.interval_seconds;
  // Returns the run's axis, not the series' own. Equal intervals pass; 45m onto 30m fails, as 2700
  // % 1800 is 900.
  if (ir != 0 && is >= ir && is % ir == 0) return *run;
  return fail(CodedError::make_owned(
      "timeframe", "This series is " + timeframe_label(is) + ", finer than the " + timeframe_label(ir) +
                       " run. Back to run timeframe only brings higher timeframes down."));
}

}  // namespace velmar::composition
