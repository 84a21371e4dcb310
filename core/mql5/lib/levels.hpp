#pragma once
// The stop and target of the kept buys: whether they share one level, whether that level can be
// built as a price from candles, a target set as a fixed multiple of the risk, the piece of a
// built level, and the markets a value reads.
//   CommonLevel stop = common_level(kept_buys, LevelSide::stop);
//   find_risk_ratio(entry_plus_twice_the_risk, low_1);  // 2.0
//   describe_market(SymbolArg::named("EURUSD"));        // "EURUSD"
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "composition/registry.hpp"
#include "mql5/exec/trade_calls.hpp"
#include "mql5/lib/pieces.hpp"
#include "mql5/value/findings.hpp"
#include "mql5/value/market_args.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

enum class LevelSide : std::uint8_t { stop, target };

struct CallLevel {
  SymbolicValue value;
  ByteSpan span;  // of the argument
};

// The call's stop or target under its own condition; none for no argument, a variable never
// set or 0 (MetaTrader's "no level").
[[nodiscard]] std::optional<CallLevel> call_level(const TradeCall& call, LevelSide side);

struct CommonLevel {
  enum class Kind : std::uint8_t { none, one, different };
  Kind kind = Kind::none;
  SymbolicValue value;  // for one level
  ByteSpan span;        // of the first buy with a level
};
[[nodiscard]] CommonLevel common_level(const std::vector<TradeCall>& kept_buys, LevelSide side);

// What a level is tried on: the registry, the run timeframe and the market the code reads.
struct LevelContext {
  const composition::Registry& registry;
  TimeframeArg timeframe;
  SymbolArg market;
};

struct LevelOutcome {
  struct None {};
  struct Level {
    SymbolicValue value;        // with number branches dropped
    bool number_branch = false;  // set when one was dropped
  };
  struct RiskMultiple {
    double ratio = 0.0;
  };
  using Variant = std::variant<None, Level, RiskMultiple, FindingText>;
  Variant outcome = None{};
};

// The level as it can be built, or why not.
[[nodiscard]] LevelOutcome level_outcome(const SymbolicValue& value, const LevelContext& context);

// r when target = entry + r × (entry − stop) for one r > 0 on every sample, the entry being the
// price of the tick the code buys at.
[[nodiscard]] std::optional<double> find_risk_ratio(const SymbolicValue& target, const SymbolicValue& stop);

// The piece of a level that was built, titled "{label} at {level}".
void level_pieces(const LevelContext& context, PieceList& pieces, ByteSpan span, std::string_view label,
                  const SymbolicValue& value, bool number_branch);

// "the chart's market", the name, or "a market the code chooses".
[[nodiscard]] std::string describe_market(const SymbolArg& market);

// The market each series in the value reads, each once in the order met, through calculations,
// choices and the conditions inside values and series.
[[nodiscard]] std::vector<SymbolArg> value_markets(const SymbolicValue& value);

// The market of a series, or none for the kinds that read no market.
[[nodiscard]] std::optional<SymbolArg> series_market(const SymbolicSeries& series);

// The first series of `first`, then of `second`, on the market.
[[nodiscard]] std::optional<SymbolicSeries> first_series_on_market(const std::vector<SymbolicSeries>& first,
                                                                   const std::vector<SymbolicSeries>& second,
                                                                   const SymbolArg& market);

}  // namespace velmar::mql5
