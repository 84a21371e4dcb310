/*
 * Tests the label helpers on literal texts and on small values built with the graph fixture. The
 * cases sit mostly at the edges: operators without spaces, repeated notes, choices hidden in
 * operands, and first letters longer than one byte.
 */
#include "mql5/graph/labels.hpp"

#include <gtest/gtest.h>

#include "mql5/graph/testing/graph_fixture.hpp"

namespace velmar::mql5 {
namespace {

using testing::calc;
using testing::choice;
using testing::close_at;
using testing::num;
using testing::p;

TEST(LabelsTest, SumsAndDifferencesArePutInParentheses) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"close - open", "(close - open)"},
      {"high + low", "(high + low)"},
      {"RSI(14)", "RSI(14)"},
      {"close-open", "close-open"},
      {"-DI(14)", "-DI(14)"},
      {"close * 2", "close * 2"},
      {"", ""},
  };
  for (const auto& [label, bracketed] : cases) EXPECT_EQ(bracket_label(label), bracketed) << label;
}

// "B" is in both parts and must appear once, at the first part's place. The flag is set on the
// second part alone, so it has to be carried over.
TEST(LabelsTest, MergedNotesKeepTheFirstPartsOrderAndAddOnlyNewOnes) {
  TranslatedPart first = new_built_part("mql-1", "close");
  first.notes = {"A", "B"};
  TranslatedPart second = new_built_part("mql-2", "open");
  second.notes = {"B", "C"};
  second.different = true;

  const MergedNotes both = merge_part_notes(first, &second);
  EXPECT_EQ(both.notes, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(both.different);
  const MergedNotes alone = merge_part_notes(first, nullptr);
  EXPECT_EQ(alone.notes, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(alone.different);
}

TEST(LabelsTest, AChoiceIsFoundThroughCalculationsOnly) {
  const SymbolicValue picked = choice(p(1), close_at(1), close_at(2));
  EXPECT_TRUE(contains_select(picked));
  EXPECT_TRUE(contains_select(calc("*", picked, num(2))));
  // The choice is two calculations deep, on the right each time, so both levels must be searched.
  EXPECT_TRUE(contains_select(calc("-", num(1), calc("+", close_at(1), picked))));
  EXPECT_FALSE(contains_select(calc("+", close_at(1), num(1))));
  // The condition compares a choice, yet it is neither a choice nor a calculation, so the answer
  // is false.
  EXPECT_FALSE(contains_select(SymbolicValue::condition(testing::cmp(ComparisonOp::gt, picked, num(0), 4))));
}

TEST(LabelsTest, TheFirstCharacterIsLoweredWhateverItIs) {
  // "İ" lowers to "i" and a combining dot, three bytes in place of two, so the rest of the text
  // must be appended and not overwritten in place.
  EXPECT_EQ(lowercase_first({"An indicator shifted into the future", "", "RSI of VELMAR", "Été", "İx", "1 AND"}),
            (std::vector<std::string>{"an indicator shifted into the future", "", "rSI of VELMAR", "été", "i\xCC\x87x",
                                      "1 AND"}));
}

TEST(LabelsTest, AnAbbreviationKeepsItsFirstLetter) {
  // The second character decides: the space in "A level" lets the "A" be lowered, while the "T" in
  // "ATR" protects it. "Éta" and "ÉTA" check that the second character is found after a two-byte
  // first one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A level that is not a price", "a level that is not a price"},
      {"ATR of the candles", "ATR of the candles"},
      {"EMA", "EMA"},
      {"RSI", "RSI"},
      {"A", "A"},
      {"", ""},
      {"Éta", "éta"},
      {"ÉTA", "ÉTA"},
      {"1 price", "1 price"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(lowercase_first_unless_abbreviation(text), expected) << text;
}

}  // namespace
}  // namespace velmar::mql5
