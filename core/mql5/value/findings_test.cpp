/*
 * Checks the refusal texts, the starting state of a new part and the unit lookup by port. Texts
 * are compared literally, so a change of wording has to be made here as well.
 */
#include "mql5/value/findings.hpp"

#include <gtest/gtest.h>

namespace velmar::mql5 {
namespace {

TEST(FindingsTest, RefusalsCarryTheirTitleAndDetail) {
  // The refusal converts to an outcome of a type unrelated to series, here a string.
  const StepOutcome<std::string> node = refused("A node VELMAR does not have", "Unknown pinned definition: x");
  ASSERT_FALSE(node.has_value());
  EXPECT_EQ(node.error(), finding_new("A node VELMAR does not have", "Unknown pinned definition: x"));

  const SeriesOutcome series = refused_series("A value VELMAR cannot compare", "It is not a price.");
  ASSERT_FALSE(series.has_value());
  EXPECT_EQ(series.error().title, "A value VELMAR cannot compare");
  EXPECT_EQ(series.error().detail, "It is not a price.");

  const SeriesOutcome arithmetic = refused_arithmetic("Arithmetic between series");
  ASSERT_FALSE(arithmetic.has_value());
  EXPECT_EQ(arithmetic.error().title, "Arithmetic between series");
  EXPECT_EQ(arithmetic.error().detail,
            "VELMAR compares one series with another or with a fixed level, and builds sums, differences, products "
            "and quotients with its arithmetic nodes.");
  // Guards the join of the split literals, where a lost or doubled space is easy to miss.
  EXPECT_EQ(arithmetic.error().detail.size(), 142u);

  EXPECT_EQ(equals_refusal(),
            finding_new("A comparison with equals", "VELMAR conditions are greater than, less than and crossings."));
}

TEST(FindingsTest, ANewPartHasNoNotesScaleOneAndOffsetZero) {
  const TranslatedPart part = new_built_part("mql-3", "Awesome Oscillator");
  EXPECT_EQ(part.node, "mql-3");
  EXPECT_EQ(part.label, "Awesome Oscillator");
  EXPECT_TRUE(part.notes.empty());
  EXPECT_EQ(part.scale, 1.0);
  EXPECT_EQ(part.offset, 0.0);
  EXPECT_FALSE(part.different);
}

TEST(FindingsTest, TheUnitOfAPortIsTheOneKeyedByItsFirstCharacter) {
  // The transparent std::less<> lets the lookup search with a string_view. Port "L" must not match
  // the key "Left" when that is the only candidate, and must pick "L" with value 3 when both
  // exist.
  const std::map<std::string, int, std::less<>> only_long = {{"Left", 1}, {"R", 2}};
  const std::map<std::string, int, std::less<>> both = {{"L", 3}, {"Left", 1}};
  EXPECT_EQ(input_unit_by_port(only_long, "L"), nullptr);
  // Stops the test before the null pointer would be dereferenced.
  ASSERT_NE(input_unit_by_port(both, "L"), nullptr);
  EXPECT_EQ(*input_unit_by_port(both, "L"), 3);
  EXPECT_EQ(*input_unit_by_port(only_long, "R"), 2);
  EXPECT_EQ(input_unit_by_port(both, ""), nullptr);
}

}  // namespace
}  // namespace velmar::mql5
