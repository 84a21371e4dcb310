#pragma once
// Why the translation could not follow a value or a condition, as one finding for the report.
//   UnknownExplanation e = explain_unknown(UnknownReasons(ReasonKind::spread, ""), true);
//   e.title;  // "The bid/ask spread"
#include <string>

#include "mql5/lib/translation.hpp"
#include "mql5/value/reasons.hpp"

namespace velmar::mql5 {

struct UnknownExplanation {
  std::string title;
  std::string detail;
  Verdict verdict = Verdict::unsupported;  // never exact

  friend bool operator==(const UnknownExplanation&, const UnknownExplanation&) = default;
};

// The finding for the first kind of the reasons in the order of the table (untraced origins
// last); `buy` is set for a buy or its levels and clear for a close.
[[nodiscard]] UnknownExplanation explain_unknown(const UnknownReasons& reasons, bool buy);

}  // namespace velmar::mql5
