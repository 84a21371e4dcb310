#pragma once
// The replay of one trade: the candles from 12 before its entry to 12 after its exit, and beside
// them the values of the nodes behind the Long entry and Long exit decisions, conditions first.
//   VELMAR_TRY(support::Json replay, replay_trade(&graph, nullptr, dataset, {41, 57, "signal"}));
//   replay["sides"][0]["rows"][0]["values"];   // one value per replayed candle
#include <cstddef>
#include <cstdint>
#include <string>

#include "datasets/dataset.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/world_inputs.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

inline constexpr std::size_t kReplayMarginCandles = 12;
inline constexpr std::size_t kMaxReplayCandles = 600;
inline constexpr std::size_t kMaxReplayRows = 8;

// The trade as a backtest report lists it.
struct ReplayedTrade {
  std::uint64_t entry_bar = 0;
  std::uint64_t exit_bar = 0;
  // "signal", "stop_loss", "trailing_stop", "take_profit", "time" or "end_of_data".
  std::string exit_reason;
};

// Checks the trade, then the window, then the exit reason; without a graph the answer has no sides.
[[nodiscard]] support::Result<support::Json> replay_trade(const strategy::GraphDocument* graph, const strategy::WorldInputs* world,
                                                          const datasets::Dataset& dataset,
                                                          const ReplayedTrade& trade);

}  // namespace velmar::runs
