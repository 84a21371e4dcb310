#include "composition/observations.hpp"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace velmar::composition
