/*
 * Helpers that word the labels and notes of translated parts and look for choices inside values.
 * They keep no state and return new values, so the parts passed in stay unchanged. The
 * lower-casing works on whole UTF-8 characters, not bytes.
 */
#include "mql5/graph/labels.hpp"

#include <algorithm>
#include <cstddef>

#include "support/text.hpp"

namespace velmar::mql5 {

std::string bracket_label(std::string_view label) {
  // The spaces matter: they tell an operator from a sign or hyphen, so "-DI(14)" stays bare.
  if (label.find(" + ") == std::string_view::npos && label.find(" - ") == std::string_view::npos) {
    return std::string(label);
  }
  return "(" + std::string(label) + ")";
}

MergedNotes merge_part_notes(const TranslatedPart& first, const TranslatedPart* second) {
  MergedNotes merged{first.different, first.notes};
  // A null second part means there is nothing to combine.
  if (second == nullptr) return merged;
  merged.different = merged.different || second->different;
  for (const std::string& note : second->notes) {
    if (std::ranges::find(merged.notes, note) == merged.notes.end()) merged.notes.push_back(note);
  }
  return merged;
}

bool contains_select(const SymbolicValue& value) {
  if (value.is<SymbolicValue::Select>()) return true;
  // The search goes down through calculations alone; a choice inside a condition is not found.
  const auto* calc = value.as<SymbolicValue::Calc>();
  return calc != nullptr && (contains_select(calc->left()) || contains_select(calc->right()));
}

std::vector<std::string> lowercase_first(const std::vector<std::string>& texts) {
  std::vector<std::string> lowered;
  lowered.reserve(texts.size());
  for (const std::string& text : texts) {
    // Decoding moves `end` past the first character, so a two-byte "É" is cut whole. It stays 0
    // for an empty text.
    std::size_t end = 0;
    if (!text.empty()) (void)support::decode_utf8_at(text, end);
    lowered.push_back(support::to_lower_unicode(std::string_view(text).substr(0, end)) + text.substr(end));
  }
  return lowered;
}

std::string lowercase_first_unless_abbreviation(std::string_view text) {
  std::size_t first_end = 0;
  if (!text.empty()) (void)support::decode_utf8_at(text, first_end);
  if (first_end >= text.size()) return std::string(text);
  std::size_t second_end = first_end;
  (void)support::decode_utf8_at(text, second_end);
  // A character with a lower-case form of its own is an upper-case (or title-case) letter.
  const std::string_view second = text.substr(first_end, second_end - first_end);
  if (support::to_lower_unicode(second) != second) return std::string(text);
  return lowercase_first({std::string(text)}).front();
}

}  // namespace velmar::mql5
