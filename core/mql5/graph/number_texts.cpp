/*
 * Turns numbers and timeframes into text and prepares numbers for node settings. check_precision
 * does the latter: it refuses what is not finite, rounds, then refuses a number lost to rounding
 * or adds a note if the value changed.
 */
#include "mql5/graph/number_texts.hpp"

#include <cmath>
#include <cstdint>

#include "support/number_format.hpp"

namespace velmar::mql5 {

std::string format_number(double x) {
  // The size test comes first and keeps the cast in range. NaN and infinity fail it too, and -0
  // loses its sign in the integer.
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) return std::to_string(static_cast<std::int64_t>(x));
  return support::format_plain(x);
}

std::string timeframe_name(const TimeframeArg& timeframe) {
  switch (timeframe.kind()) {
    case TimeframeArg::Kind::chart:
      return "the chart timeframe";
    case TimeframeArg::Kind::name:
      return std::string(timeframe.name());
    case TimeframeArg::Kind::minutes:
      break;
  }
  // Unsigned, so a negative count reads as the largest timeframe.
  const auto m = static_cast<std::uint32_t>(timeframe.minutes());
  // Largest first, so 2880 minutes reads D1. Just the hours need an exact multiple: 90 leaves 30
  // over and reads M90.
  if (m >= 43200) return "MN1";
  if (m >= 10080) return "W1";
  if (m >= 1440) return "D1";
  if (m >= 60 && m % 60 == 0) return "H" + std::to_string(m / 60);
  return "M" + std::to_string(m);
}

double round_to_millionths(double x) {
  const double millionths = x * 1'000'000.0;
  // A number too large to count in millionths has no digits below a millionth.
  return std::isfinite(millionths) ? std::round(millionths) / 1'000'000.0 : x;
}

StepOutcome<PreciseNumber> check_precision(double x, std::string_view name) {
  if (!std::isfinite(x)) return std::unexpected(non_finite_refusal(x));
  const double r = round_to_millionths(x);
  const std::string written = support::format_plain(x);
  // A true 0 is a valid setting; 0.0000004 rounds to 0 and would silently lose its effect.
  if (x != 0.0 && r == 0.0) {
    return refused("A number too small for VELMAR",
                   written + " is below VELMAR's precision of 0.000001 for " + std::string(name) + ".");
  }
  if (r == x) return PreciseNumber{r, std::nullopt};
  return PreciseNumber{
      r, written + " is rounded to " + format_number(r) + ", VELMAR's precision for " + std::string(name) + "."};
}

FindingText non_finite_refusal(double x) {
  return finding_new("A number VELMAR cannot store",
                     "The code works this number out as " + support::format_plain(x) +
                         ", which is not a finite number. VELMAR's nodes take finite numbers only.");
}

}  // namespace velmar::mql5
