// The translations of the testdata Expert Advisors against the answers kept beside them
// (NAME.translation.json), compared as parsed JSON. VELMAR_WRITE_GOLDENS=1 writes them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "mql5/lib/translate.hpp"
#include "support/files.hpp"
#include "support/json.hpp"

namespace velmar::mql5 {
namespace {

using support::Json;

const std::string kTestdata = std::string(VELMAR_SOURCE_DIR) + "/core/mql5/testdata/";

// Translates one testdata file and reads its JSON text back as a value. A file that cannot be read
// becomes empty source here. The checks are EXPECT, since ASSERT needs a function returning void,
// so the failure paths return an empty Json by hand.
Json translated(const std::string& name, std::optional<double> point) {
  const auto translation = translate_mql5(support::read_file(kTestdata + name + ".mq5", "test").value_or(""), point);
  EXPECT_TRUE(translation.has_value()) << translation.error();
  if (!translation) return Json();
  const auto text = translation_json(*translation);
  EXPECT_TRUE(text.has_value());
  return text ? Json::parse(*text) : Json();
}

// One testdata file, named without its extension, and the point handed to translate_mql5, or none.
struct Golden {
  std::string name;
  std::optional<double> point;
};
const std::vector<Golden> goldens = {
    {"sma_cross_risk", std::nullopt},     {"ema_cross_hourly", std::nullopt},
    {"sell_only_bands", std::nullopt},    {"ma_cross_trade", 0.00001},
    {"mql4_style_orders", std::nullopt},  {"pullback_state_machine", 0.01},
    {"request_orders", std::nullopt},     {"rsi_reversal_classes", std::nullopt},
    {"session_breakout", std::nullopt},
};

TEST(TranslationGoldenTest, EachExpertAdvisorTranslatesAsKept) {
  // Being set is what counts: VELMAR_WRITE_GOLDENS=0 writes the files too, and then nothing is
  // compared.
  const bool write = std::getenv("VELMAR_WRITE_GOLDENS") != nullptr;
  for (const Golden& golden : goldens) {
    SCOPED_TRACE(golden.name);
    const Json answer = translated(golden.name, golden.point);
    const std::string path = kTestdata + golden.name + ".translation.json";
    if (write) {
      // Binary mode keeps the line feeds as they are on Windows. The layout is free to change,
      // since the kept text is parsed before the comparison.
      std::ofstream(path, std::ios::binary) << answer.dump(1) << "\n";
      continue;
    }
    const std::string kept = support::read_file(path, "test").value_or("");
    // ASSERT ends the whole test at a missing or empty answer, before it is parsed, while a
    // mismatch below lets the next files run.
    ASSERT_FALSE(kept.empty()) << "no " << path;
    EXPECT_EQ(answer, Json::parse(kept));
  }
}

// Gives the first match, or null. The pointer leads into `graph`, so the caller's Json must
// outlive it.
const Json* node_of_kind(const Json& graph, std::string_view kind) {
  for (const Json& node : graph.at("nodes")) {
    if (node.at("kind") == kind) return &node;
  }
  return nullptr;
}

std::vector<std::string> titles_of(const Json& answer) {
  std::vector<std::string> titles;
  for (const Json& piece : answer.at("pieces")) titles.push_back(piece.at("title"));
  return titles;
}

TEST(TranslationGoldenTest, ASimpleAverageCrossWithAStopUnderTheLowAndTwiceTheRisk) {
  const Json answer = translated("sma_cross_risk", std::nullopt);
  const Json& summary = answer.at("summary");
  EXPECT_EQ(summary.at("entry"), "SMA(10) crosses above SMA(30)");
  EXPECT_EQ(summary.at("exit"), "SMA(10) crosses below SMA(30)");
  EXPECT_EQ(summary.at("headline"), "VELMAR can build this Expert Advisor. All 11 pieces have an equivalent.");
  const Json& graph = answer.at("graph");
  ASSERT_NE(node_of_kind(graph, "official.cross_above@1"), nullptr);
  const Json* entry = node_of_kind(graph, "strategy.long_entry@1");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->at("params").at("take_profit_r"), 2.0);
  EXPECT_EQ(entry->at("params").at("max_entries_per_day"), 2.0);
  std::vector<std::string> ports;
  for (const Json& edge : graph.at("edges")) {
    if (edge.at("target") == entry->at("id")) ports.push_back(edge.at("targetPort"));
  }
  // Order counts too: the ports follow the edge list. The target and the daily limit are
  // parameters of the node, so no edge brings them.
  EXPECT_EQ(ports, (std::vector<std::string>{"signal", "stop"}));
  const std::vector<std::string> titles = titles_of(answer);
  for (const char* title : {"Stop loss at low", "Take profit at 2 times the risk", "At most 2 entries per day"}) {
    EXPECT_NE(std::ranges::find(titles, title), titles.end()) << title;
  }
  // The comparisons of the cross read no difference.
  for (const Json& piece : answer.at("pieces")) {
    // Entry pieces marked "ignored" are passed over; a single "different" or "unsupported" one
    // fails the test.
    if (piece.at("group") == "entry" && piece.at("verdict") != "ignored") {
      EXPECT_EQ(piece.at("verdict"), "exact") << piece.at("title");
    }
  }
}

TEST(TranslationGoldenTest, AnExponentialCrossCarriesTheNoteOfItsStart) {
  const Json answer = translated("ema_cross_hourly", std::nullopt);
  EXPECT_EQ(answer.at("summary").at("entry"), "EMA(12) crosses above EMA(26)");
  EXPECT_EQ(answer.at("summary").at("timeframe"), "H1");
  // One matching piece is enough, but it must have the group, the verdict and the opening words
  // together, so the same note in another group does not count.
  bool noted = false;
  for (const Json& piece : answer.at("pieces")) {
    const std::string detail = piece.at("detail");
    noted = noted || (piece.at("group") == "entry" && piece.at("verdict") == "different" &&
                      detail.starts_with("MetaTrader starts an exponential average"));
  }
  EXPECT_TRUE(noted);
}

TEST(TranslationGoldenTest, ASellOnlyExpertAdvisorNeverBuys) {
  const Json answer = translated("sell_only_bands", std::nullopt);
  EXPECT_EQ(answer.at("summary").at("headline"), "This Expert Advisor never buys. VELMAR simulates the long side only.");
  EXPECT_TRUE(answer.at("graph").is_null());
  const std::vector<std::string> titles = titles_of(answer);
  // The pieces are present even though the graph is null, so the answer still tells what the code
  // does.
  EXPECT_NE(std::ranges::find(titles, "Opens a sell"), titles.end());
}

}  // namespace
}  // namespace velmar::mql5
