/*
 * Checks parsing, writing and ordering of versions through the public functions alone. One table
 * compares offers with a fixed running version, one list gives a full ascending order, and one
 * list holds texts that must be refused.
 */
#include "app/updater/version.hpp"

#include <gtest/gtest.h>

namespace velmar::app::updater {
namespace {

TEST(Version, OnlyAStrictlyGreaterVersionIsAnUpdateFor0162) {
  struct Case {
    std::string_view offered;
    bool update;
    std::string_view text;
  };
  // 0.16.10 is above 0.16.2 because the parts compare as numbers, not as text. The last column
  // also shows that leading v characters are dropped while the zeros in the build 001 are kept.
  const Case cases[] = {
      {"0.16.2", false, "0.16.2"},
      {"v0.16.3", true, "0.16.3"},
      {"vv0.16.3", true, "0.16.3"},
      {"0.17.0-beta.1", true, "0.17.0-beta.1"},
      {"0.16.2+1", true, "0.16.2+1"},
      {"0.16.2-rc.1", false, "0.16.2-rc.1"},
      {"0.16.1", false, "0.16.1"},
      {"0.16.10", true, "0.16.10"},
      {"1.0.0-alpha+001", true, "1.0.0-alpha+001"},
  };
  auto running = parse_version("0.16.2");
  ASSERT_TRUE(running);
  for (const Case& c : cases) {
    auto v = parse_version(c.offered);
    ASSERT_TRUE(v) << c.offered;
    EXPECT_EQ(compare_versions(*v, *running) > 0, c.update) << c.offered;
    EXPECT_EQ(v->text(), c.text);
  }
}

TEST(Version, OrdersPreReleasesAndBuildMetadataIdentifierByIdentifier) {
  // Each is below the next.
  const std::string_view ascending[] = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
      "1.0.0-rc.1",  "1.0.0",         "1.0.0+1",          "1.0.0+2",    "1.0.0+10",     "1.0.0+a",
      "1.0.0+a.1",   "1.0.1-0",       "1.0.1"};
  // Compares neighbours in both directions, so an order that is right one way only would fail. A
  // new entry must go exactly where it ranks.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lower = parse_version(ascending[i]), higher = parse_version(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_TRUE(compare_versions(*lower, *higher) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare_versions(*higher, *lower) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Equal in order does not mean equal in text: these two still write themselves as +007 and +7.
  auto a = parse_version("1.0.0+007"), b = parse_version("1.0.0+7");
  EXPECT_TRUE(compare_versions(*a, *b) == 0);  // numeric build identifiers compare as numbers
}

TEST(Version, RefusesWhatIsNotASemanticVersion) {
  // The empty text, a lone v and 1.2 fail on the count of number parts, 1.2.3- and a..b on an
  // empty identifier, and V1.2.3 because only a small v is skipped. The last one is 2 to the power
  // of 64, one more than a part can hold.
  for (std::string_view text : {"", "v", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
                                "1.2.3-a_b", " 1.2.3", "1.2.3 ", "V1.2.3", "1.2.x", "18446744073709551616.0.0"}) {
    auto v = parse_version(text);
    ASSERT_FALSE(v) << text;
    EXPECT_EQ(v.error().code, "update_manifest");
  }
}

}  // namespace
}  // namespace velmar::app::updater
