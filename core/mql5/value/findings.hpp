#pragma once
// What the translation says of a piece of code it cannot build or builds differently, the
// refusal outcomes of its graph steps, and the part it carries from one step to the next.
//   StepOutcome<TranslatedPart> built = new_built_part("mql-3", "RSI");
//   StepOutcome<TranslatedPart> no = refused_arithmetic("Arithmetic between series");
//   no.error().detail.size();  // 142
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::mql5 {

struct FindingText {
  std::string title;
  std::string detail;

  friend bool operator==(const FindingText&, const FindingText&) = default;
};

// The value or condition that one node's output carries. The value is scale × output + offset,
// so a comparison with a fixed level moves onto the output as (level − offset) / scale.
struct TranslatedPart {
  std::string node;                // id of the node whose output carries the value
  std::vector<std::string> notes;  // how the node differs from the code; no text twice
  std::string label;               // how the value reads in titles and later labels
  double scale = 1.0;
  double offset = 0.0;
  bool different = false;  // set when a note is added, inherited by every part built from this one
};

// The outcome of a graph step: what it built, or why not.
template <class T>
using StepOutcome = std::expected<T, FindingText>;
// The outcome of building a series from a value.
using SeriesOutcome = StepOutcome<TranslatedPart>;

[[nodiscard]] FindingText finding_new(std::string_view title, std::string_view detail);

// The refusal of a general graph step; it converts to any StepOutcome.
[[nodiscard]] std::unexpected<FindingText> refused(std::string_view title, std::string_view detail);
// The same refusal as the outcome of series building.
[[nodiscard]] SeriesOutcome refused_series(std::string_view title, std::string_view detail);
// A refusal whose detail says which calculations the graph can build.
[[nodiscard]] std::unexpected<FindingText> refused_arithmetic(std::string_view title);

// The finding for an "==" or "!=" comparison of series.
[[nodiscard]] FindingText equals_refusal();

// A price or indicator just placed: no notes, scale 1, offset 0.
[[nodiscard]] TranslatedPart new_built_part(std::string node, std::string_view label);

// The unit bound to a one-character unit variable named by the port's first character ("L" for
// the left input), or null; a key longer than one character never matches.
template <class Unit>
[[nodiscard]] const Unit* input_unit_by_port(const std::map<std::string, Unit, std::less<>>& units,
                                             std::string_view port) {
  if (port.empty()) return nullptr;
  const auto at = units.find(port.substr(0, 1));
  return at != units.end() ? &at->second : nullptr;
}

}  // namespace velmar::mql5
