#pragma once
// The verdict of a finished run report: whether it had enough trades, whether it beat buying and
// holding, whether that held on the held-out candles, and which ablated part mattered most.
//   report = build_verdict(std::move(report));
//   report["verdict"]["stamp"];   // "beat", "lagged", "too_few_trades", "no_trades" or "no_benchmark"
#include <string_view>

#include "runs/backtest_report_object.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// Sets "verdict" of `report` (a JSON object), replacing an earlier one. It reads "metrics",
// "analysis", "validation" and "ablation"; missing keys read as null.
[[nodiscard]] support::Json build_verdict(support::Json report);
// The same on a report whose lists it does not read.
[[nodiscard]] BacktestReport build_verdict(BacktestReport report);

// The finding of `kind` ("costs_return", "no_effect" or "adds_most") for one ablation component.
[[nodiscard]] support::Json verdict_components(std::string_view kind, const support::Json& component);

}  // namespace velmar::runs
