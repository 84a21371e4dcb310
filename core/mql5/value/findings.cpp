/*
 * Builds the texts and outcomes for code that the graph cannot take over. The refusals all go
 * through finding_new, which copies its views into owned strings, so callers may pass temporaries.
 */
#include "mql5/value/findings.hpp"

#include <utility>

namespace velmar::mql5 {

FindingText finding_new(std::string_view title, std::string_view detail) {
  return FindingText{std::string(title), std::string(detail)};
}

std::unexpected<FindingText> refused(std::string_view title, std::string_view detail) {
  return std::unexpected(finding_new(title, detail));
}

SeriesOutcome refused_series(std::string_view title, std::string_view detail) { return refused(title, detail); }

std::unexpected<FindingText> refused_arithmetic(std::string_view title) {
  return refused(title,
                 "VELMAR compares one series with another or with a fixed level, and builds sums, differences, "
                 "products and quotients with its arithmetic nodes.");
}

FindingText equals_refusal() {
  return finding_new("A comparison with equals", "VELMAR conditions are greater than, less than and crossings.");
}

TranslatedPart new_built_part(std::string node, std::string_view label) {
  // Filled by position: the order must follow TranslatedPart, where swapping the two doubles would
  // still compile.
  return TranslatedPart{std::move(node), {}, std::string(label), 1.0, 0.0, false};
}

}  // namespace velmar::mql5
