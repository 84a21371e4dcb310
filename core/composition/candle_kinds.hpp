#pragma once
// The 33 kinds that read whole candles: the candle source, the change of timeframe, the field and
// volume readers, the Supertrend condition and 28 candle indicators.
//   std::vector<Definition> kinds = candle_definitions();   // "official.candles@1" first, vwma last
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

[[nodiscard]] std::vector<Definition> candle_definitions();

// The choice `timeframe`: "run" ("From run") and 1m to 1d with run, else 5m to 1d.
[[nodiscard]] ParamSpec timeframe_param_spec(std::string default_value, bool with_run);

// What a candle indicator outputs: the candles' price unit, a ratio (with optional preview
// bounds) or a quantity.
struct CandleOutput {
  enum class Kind : std::uint8_t { price, ratio, quantity };
  Kind kind = Kind::price;
  std::optional<std::pair<double, double>> bounds = std::nullopt;
};

struct CandleIndicatorSpec {
  CandleOutput output;
  std::vector<ParamSpec> params;
  std::string kind;
  std::string label;
  std::string group;
  // Also the formula.
  std::string summary;
  std::string warmup;
  std::string example;
  CandleOp operation;
};

// Category "indicator", input `candles`, a series output, body `candle` with the operation.
[[nodiscard]] Definition candle_indicator_definition(CandleIndicatorSpec spec);

}  // namespace velmar::composition
