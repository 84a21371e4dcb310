/*
 * Compares timeframes and symbols by kind and then by content, so two chart arguments match with
 * empty names.
 */
#include "mql5/value/market_args.hpp"

namespace velmar::mql5 {

bool timeframe_arg_eq(const TimeframeArg& a, const TimeframeArg& b) {
  if (a.kind() != b.kind()) return false;
  return a.minutes() == b.minutes() && a.name() == b.name();
}

bool text_arg_eq(const SymbolArg& a, const SymbolArg& b) { return a.kind() == b.kind() && a.name() == b.name(); }

}  // namespace velmar::mql5
