#pragma once
// The exchange's figures: a JSON number or a text that holds exactly one decimal number, and its
// times as JSON integers.
//   read_decimal_text("1.5E3");              // 1500.0
//   read_decimal_text(" 1");                 // nullopt: nothing but the number may stand in the text
//   read_figure(Json("0.00000000"));         // 0.0
//   read_i64(Json(1.7e12));                  // nullopt: a time is written without fraction or exponent
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/json.hpp"

namespace velmar::binance {

// An optional sign; digits with at most one decimal point anywhere among them and at least one
// digit; optionally "e" or "E", an optional sign and at least one digit. The nearest float; a value
// that rounds to zero reads as zero, one that rounds beyond the largest finite float is refused.
[[nodiscard]] std::optional<double> read_decimal_text(std::string_view text);

// A JSON number of any kind (as the nearest float) or a decimal text; finite, any sign.
[[nodiscard]] std::optional<double> read_figure(const support::Json& value);

// A JSON integer in the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> read_i64(const support::Json& value);

}  // namespace velmar::binance
