#pragma once
// How numbers and timeframes read in labels and findings, and the precision of the numbers that
// become node settings.
//   format_number(14.0);                          // "14"
//   timeframe_name(TimeframeArg::of_minutes(240)); // "H4"
//   check_precision(1.0000004, "factors")->note;   // "1.0000004 is rounded to 1, ..."
#include <optional>
#include <string>
#include <string_view>

#include "mql5/value/findings.hpp"
#include "mql5/value/market_args.hpp"

namespace velmar::mql5 {

// A whole number below 10^15 in size without decimals ("0" for -0), any other number in its
// shortest plain decimal form ("0.30000000000000004", "1000000000000000", "NaN", "inf").
[[nodiscard]] std::string format_number(double x);

// MetaTrader's name of a timeframe: "the chart timeframe", "M5", "H4", "D1", "W1", "MN1", or the
// name the code gave.
[[nodiscard]] std::string timeframe_name(const TimeframeArg& timeframe);

// `x` rounded to the nearest multiple of 0.000001, halves away from zero; a number too large to
// count in millionths is returned as it is.
[[nodiscard]] double round_to_millionths(double x);

struct PreciseNumber {
  double value = 0.0;               // rounded to 6 decimals
  std::optional<std::string> note;  // when rounding changed it
};

// `x` rounded to 6 decimals for a node setting; `name` is the plural the texts use ("factors",
// "amounts"). A number that is not 0 but rounds to 0, or one that is not finite, is refused.
[[nodiscard]] StepOutcome<PreciseNumber> check_precision(double x, std::string_view name);

// The refusal of a number that has no JSON value, so it can never become a node setting.
[[nodiscard]] FindingText non_finite_refusal(double x);

}  // namespace velmar::mql5
