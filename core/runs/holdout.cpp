/*
 * Finds the bar where the out-of-sample part begins, either from a date or from a share of the
 * tradable candles. Setting both is an error, and both ways refuse a split that leaves fewer than
 * kMinHoldoutSide tradable candles on a side.
 */
#include "runs/holdout.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "support/number_format.hpp"

namespace velmar::runs {

using support::CodedError;
using support::fail;
using support::Result;

namespace {

std::unexpected<CodedError> too_short(const std::string& part) {
  return fail(CodedError::make_owned("holdout_too_short", part + " leaves fewer than " +
                                                              std::to_string(kMinHoldoutSide) +
                                                              " tradable candles on one side. Use more data or turn "
                                                              "the out-of-sample split off."));
}

}  // namespace

Result<std::optional<std::size_t>> holdout_split(const strategy::BacktestSettings& settings, std::size_t first_tradable_bar,
                                                 std::span<const std::int64_t> open_times, std::size_t candles) {
  const std::size_t start = first_tradable_bar;
  if (settings.holdout_from) {
    if (settings.holdout_pct != 0)
      return fail("invalid_holdout", "Hold out a share of the candles or every candle from a date, not both.");
    const auto before = static_cast<std::size_t>(std::ranges::lower_bound(open_times, *settings.holdout_from) -
                                                 open_times.begin());
    // A date before the first tradable bar is moved up to that bar, so split - start cannot wrap
    // below zero.
    const std::size_t split = std::max(before, start);
    if (split - start < kMinHoldoutSide || candles - split < kMinHoldoutSide)
      return too_short("Holding out the candles from that date");
    return split;
  }
  if (settings.holdout_pct == 0) return std::nullopt;
  const double pct = settings.holdout_pct;
  // NaN would pass both range comparisons, so it needs the isfinite test.
  if (!std::isfinite(pct) || pct < 10 || pct > 50)
    return fail("invalid_holdout", "The out-of-sample share must be off or between 10 and 50 percent.");
  const double tradable = static_cast<double>(candles - start);
  // The share counts tradable candles only: 20% with start 20 and 100 candles gives round(0.8 x
  // 80) = 64 in sample, so the split is bar 84.
  const auto in_sample = static_cast<std::size_t>(std::round((1 - pct / 100) * tradable));
  const std::size_t split = start + in_sample;
  if (in_sample < kMinHoldoutSide || candles - split < kMinHoldoutSide)
    return too_short("Holding out " + support::format_plain(pct) + "%");
  return split;
}

}  // namespace velmar::runs
