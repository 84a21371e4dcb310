#pragma once
// Labels and notes of translated parts: a sum put in parentheses before an operator follows it,
// the notes of two parts that are combined, whether a value hides a choice, and titles turned
// to stand inside a sentence.
//   bracket_label("close - open");                      // "(close - open)"
//   merge_part_notes(left, &right).notes;               // left's notes, then right's new ones
//   lowercase_first({"A value VELMAR cannot compare"}); // {"a value VELMAR cannot compare"}
#include <string>
#include <string_view>
#include <vector>

#include "mql5/value/findings.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

// The label in parentheses when it holds " + " or " - ", else unchanged.
[[nodiscard]] std::string bracket_label(std::string_view label);

struct MergedNotes {
  bool different = false;
  std::vector<std::string> notes;
};
// The first part's notes, then each of the second's not there yet; `different` when either is.
[[nodiscard]] MergedNotes merge_part_notes(const TranslatedPart& first, const TranslatedPart* second);

// True when the value is a choice, or a calculation with a choice in an operand at any depth.
[[nodiscard]] bool contains_select(const SymbolicValue& value);

// Each text with its first character in lower case (the full mapping, which may give more than
// one character); the rest unchanged.
[[nodiscard]] std::vector<std::string> lowercase_first(const std::vector<std::string>& texts);

// The text with its first character in lower case, unless it is a single character or its second
// character is an upper-case letter (an abbreviation such as "ATR" or "EMA").
[[nodiscard]] std::string lowercase_first_unless_abbreviation(std::string_view text);

}  // namespace velmar::mql5
