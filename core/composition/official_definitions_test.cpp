/*
 * Holds the built-in kinds to their fixed places, to a registry sorted by id, to one shared
 * registry for all threads and to a stored JSON text.
 */
#include "composition/official_definitions.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/json.hpp"

namespace velmar::composition {
namespace {

// Binary mode keeps line endings as they are, since the text is compared byte for byte. A file
// that cannot be opened reads as empty, so a missing golden file shows up as a difference.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OfficialDefinitions, FixedOrderOfTheTables) {
  std::vector<Definition> all = official_definitions();
  ASSERT_EQ(all.size(), 121u);
  // Places count from 1, so place 60 is index 59. Most entries stand at the start or end of a
  // table, where a moved table or an added kind would show first.
  const std::vector<std::pair<std::size_t, std::string>> places = {
      {1, "math.window@1"},
      {13, "official.rsi@1"},
      {14, "official.compare@1"},
      {22, "official.cross_below_level@1"},
      {23, "official.to_timeframe@1"},
      {24, "official.back_to_run_timeframe@1"},
      {25, "math.exponential_mean@1"},
      {42, "official.ema@1"},
      {74, "official.falling@1"},
      {75, "official.candles@1"},
      {107, "official.vwma@1"},
      {108, "official.add@1"},
      {119, "official.value_when@1"},
      {120, "official.candles_since@1"},
      {121, "official.world_series@1"},
  };
  for (const auto& [place, kind] : places) EXPECT_EQ(all[place - 1].kind, kind) << place;
}

TEST(OfficialDefinitions, RegistryOfEveryKindInIdOrder) {
  auto registry = build_registry();
  ASSERT_TRUE(registry) << registry.error();
  std::vector<Definition> filed = registry->definitions();
  ASSERT_EQ(filed.size(), 121u);
  // Strictly ascending ids also rule out duplicates.
  for (std::size_t i = 1; i < filed.size(); ++i) EXPECT_LT(filed[i - 1].kind, filed[i].kind);
  EXPECT_EQ(filed.front().kind.substr(0, 5), "math.");
  EXPECT_EQ(filed.back().kind.substr(0, 9), "official.");
  // Index 59 is place 60 of the unsorted list, within the indicator table; looking it up by id
  // must give the same definition.
  EXPECT_EQ(*registry->get("official.stoch_rsi@1").value(), official_definitions()[59]);
}

TEST(OfficialDefinitions, TheSharedRegistryIsBuiltOnceForEveryThread) {
  std::vector<const Registry*> seen(8, nullptr);
  {
    // Each thread writes its own slot. The threads join when this block ends, so all the slots are
    // written before they are read below.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&seen, i] { seen[i] = official_registry().value_or(nullptr); });
  }
  // A failed build is stored as null in every slot, and eight equal nulls would pass the loop
  // below, so null is ruled out first.
  ASSERT_NE(seen[0], nullptr);
  for (const Registry* registry : seen) EXPECT_EQ(registry, seen[0]);
  // Compares contents with a separately built registry, to show that sharing changes only the
  // identity.
  EXPECT_EQ(seen[0]->definitions(), build_registry()->definitions());
}

// The compact canonical JSON of every filed definition, against testdata; a change of any kind
// shows here.
TEST(OfficialDefinitions, DefinitionsMatchTheGoldenFile) {
  nlohmann::json all = nlohmann::json::array();
  for (const Definition& d : build_registry().value().definitions()) all.push_back(d.to_value());
  auto canonical = support::json_to_vec(all);
  ASSERT_TRUE(canonical);
  const std::string& actual = *canonical;
  const std::string golden = std::string(VELMAR_SOURCE_DIR) + "/core/composition/testdata/official_definitions.json";
  if (actual != read_file(golden)) {
    std::ofstream("official_definitions.json.actual", std::ios::binary) << actual;
    FAIL() << "Definitions differ from " << golden
           << "; the actual text is in official_definitions.json.actual in the working folder";
  }
}

}  // namespace
}  // namespace velmar::composition
