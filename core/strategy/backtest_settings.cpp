#include "strategy/backtest_settings.hpp"

namespace velmar::strategy {

using support::Json;

Json EventWindow::to_value() const { return Json{{"beforeMinutes", before_minutes}, {"afterMinutes", after_minutes}}; }

Json BacktestSettings::to_value() const {
  return Json{{"initialCapital", initial_capital},
              {"feePct", fee_pct},
              {"slippagePct", slippage_pct},
              {"holdoutPct", holdout_pct},
              {"holdoutFrom", holdout_from ? Json(*holdout_from) : Json(nullptr)},
              {"eventWindow", effective_event_window(*this).to_value()}};
}

EventWindow effective_event_window(const BacktestSettings& settings) { return settings.event_window.value_or(EventWindow{}); }

}  // namespace velmar::strategy
