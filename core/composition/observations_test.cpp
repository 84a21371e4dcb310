/*
 * Exercises the promises of the observation list: zeros behind unknown positions, copies that do
 * not see each other's changes, scans that respect the mask, and remembered results that a change
 * discards.
 */
#include "composition/observations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace velmar::composition {
namespace {

TEST(Observations, UnknownHoldsZeroNeverNan) {
  Observations obs = Observations::from({std::nullopt, std::nullopt, 2.5, std::nullopt});
  EXPECT_EQ(obs.size(), 4u);
  EXPECT_EQ(obs.leading_unknown(), 2u);
  EXPECT_EQ(obs.at(2), 2.5);
  EXPECT_EQ(obs.at(3), std::nullopt);
  for (double v : obs.values()) EXPECT_FALSE(std::isnan(v));
  obs.set(0, 1.0);
  obs.set_unknown(2);
  EXPECT_EQ(obs, Observations::from({1.0, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(obs.values()[2], 0.0);
  EXPECT_EQ(Observations::unknown(3).leading_unknown(), 3u);
  EXPECT_EQ(Observations({1.0}).leading_unknown(), 0u);
}

TEST(Observations, CopiesShareValuesUntilOneChanges) {
  Observations original = Observations::from({1.0, 2.0, std::nullopt});
  Observations copy = original;
  // The first change gives copy a buffer of exactly three places, and the next one writes there in
  // place. The append finds it full and moves to a buffer of 16, so both ways of leaving a buffer
  // are covered.
  copy.set(0, 5.0);
  copy.values()[1] = 6.0;
  copy.push_back(7.0);
  EXPECT_EQ(original, Observations::from({1.0, 2.0, std::nullopt}));
  EXPECT_EQ(copy, Observations::from({5.0, 6.0, std::nullopt, 7.0}));

  Observations later = original;
  // Setting only the mask makes the stored 0.0 known, which is why the last place of original is
  // expected to be 0.0 and not unknown.
  original.known()[2] = 1;
  original.set_unknown(0);
  EXPECT_EQ(later, Observations::from({1.0, 2.0, std::nullopt}));
  EXPECT_EQ(original, Observations::from({std::nullopt, 2.0, 0.0}));

  Observations moved = std::move(later);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_TRUE(later.empty());  // NOLINT(bugprone-use-after-move): a moved-from value is empty
}

TEST(Observations, ScansReadOnlyKnownValues) {
  double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<std::uint8_t> known;
    bool finite;
    bool binary;
  };
  // Five and seven values run the four-wide loop and then its remainder, while three values run
  // the remainder alone. The tiny value and the one just below 1 would pass as binary if v·(v - 1)
  // were rounded to zero.
  std::vector<Case> cases = {
      {"zeros, ones and a negative zero", {0, 1, -0.0, 1, 0}, {1, 1, 1, 1, 1}, true, true},
      {"a half", {0, 1, 0.5, 1, 0}, {1, 1, 1, 1, 1}, true, false},
      {"tiny and near one", {5e-324, 1 - 1e-16, 0, 0, 0}, {1, 1, 1, 1, 1}, true, false},
      {"infinity known", {1, inf, 0}, {1, 1, 1}, false, false},
      {"nan known", {1, std::nan(""), 0}, {1, 1, 1}, false, false},
      {"infinity and a half behind the mask", {1, inf, 0.5, 0, 1, 0, 1}, {1, 0, 0, 1, 1, 1, 1}, true, true},
  };
  for (const auto& c : cases) {
    Observations obs(c.values);
    // Writing the mask directly leaves infinity and 0.5 at unknown positions, where zeros normally
    // stand. The scan of the values alone then finds them bad, and only the second scan with the
    // mask can answer true.
    std::ranges::copy(c.known, obs.known().begin());
    for (std::size_t i = 0; i < c.known.size(); ++i) obs.values()[i] = c.values[i];
    EXPECT_EQ(obs.all_known_finite(), c.finite) << c.name;
    EXPECT_EQ(obs.all_known_binary(), c.binary) << c.name;
  }
}

TEST(Observations, ChangeForgetsWhatScansFound) {
  Observations obs({0.0, 1.0});
  Observations shared = obs;
  ASSERT_TRUE(obs.all_known_finite());
  ASSERT_TRUE(obs.all_known_binary());
  // shared moves to a new buffer without facts, so it must be scanned again, while obs keeps the
  // buffer and its remembered answer.
  shared.set(0, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(shared.all_known_finite());
  EXPECT_TRUE(obs.all_known_finite());
  // obs is now the sole owner, so this writes in place and must clear the remembered binary fact.
  // The append below takes the other way, through a new buffer.
  obs.values()[1] = 0.5;
  EXPECT_FALSE(obs.all_known_binary());
  obs.push_back(std::nan(""));
  EXPECT_FALSE(obs.all_known_finite());
}

TEST(Observations, ListsCheckedTogetherKeepTheirMarkUntilChanged) {
  Observations a({1.0}), b({2.0}), c({3.0});
  auto together = [](const Observations& x, const Observations& y) {
    const std::array<const Observations*, 2> lists = {&x, &y};
    return Observations::checked_together(lists);
  };
  EXPECT_FALSE(together(a, b));
  const std::array<const Observations*, 2> ab = {&a, &b};
  Observations::mark_checked_together(ab);
  Observations a_copy = a;
  EXPECT_TRUE(together(a_copy, b));
  // The buffer of b carries place 1, so it cannot stand first.
  EXPECT_FALSE(together(b, a));
  EXPECT_FALSE(together(a, c));
  // b's latest mark is with c: a and b are no longer known together.
  const std::array<const Observations*, 2> bc = {&b, &c};
  Observations::mark_checked_together(bc);
  EXPECT_TRUE(together(b, c));
  EXPECT_FALSE(together(a, b));
  Observations::mark_checked_together(ab);
  a.set(0, 4.0);  // a_copy keeps the marked buffer; a takes a new one
  EXPECT_FALSE(together(a, b));
  EXPECT_TRUE(together(a_copy, b));
  // a left the buffer above, so a_copy owns it alone. No new buffer is made, and the mark has to
  // be cleared in the old one.
  a_copy.values()[0] = 5.0;  // a change in place
  EXPECT_FALSE(together(a_copy, b));
  Observations empty;
  const std::array<const Observations*, 2> with_empty = {&empty, &b};
  Observations::mark_checked_together(with_empty);
  // A list without a buffer has nowhere to keep a mark, so a group that contains one never counts
  // as checked together.
  EXPECT_FALSE(together(empty, b));
}

}  // namespace
}  // namespace velmar::composition
