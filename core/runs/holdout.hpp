#pragma once
// The out-of-sample split of a backtest: a share of the tradable candles, or every candle from
// a date, held out at the end.
//   VELMAR_TRY(std::optional<std::size_t> split, holdout_split(settings, first_bar, open_times, n));
//   const std::size_t end_bar = split.value_or(n);
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "strategy/backtest_settings.hpp"
#include "support/coded_error.hpp"

namespace velmar::runs {

// Each side of a split keeps at least this many tradable candles.
inline constexpr std::size_t kMinHoldoutSide = 10;

// The first out-of-sample bar; none when no split is asked for.
[[nodiscard]] support::Result<std::optional<std::size_t>> holdout_split(const strategy::BacktestSettings& settings,
                                                                        std::size_t first_tradable_bar,
                                                                        std::span<const std::int64_t> open_times,
                                                                        std::size_t candles);

}  // namespace velmar::runs
