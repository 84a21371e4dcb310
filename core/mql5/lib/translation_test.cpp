/*
 * Checks the JSON text of hand-built translations character by character, so key order, spacing
 * and number form are held fixed too. One case leaves nearly everything at its default, one fills
 * the optional parts, and one holds broken text that must give an error. No source is parsed here;
 * the translations are set field by field.
 */
#include "mql5/lib/translation.hpp"

#include <gtest/gtest.h>

namespace velmar::mql5 {
namespace {

TEST(TranslationJson, WritesEveryKeyInOrderWithNullForWhatIsNone) {
  Mql5Translation t;
  t.kind = ProgramKind::script;
  t.summary.headline = "No graph.";
  EXPECT_EQ(translation_json(t).value(),
            R"({"kind":"script","pieces":[],"summary":{"exact":0,"different":0,"unsupported":0,"ignored":0,)"
            R"("headline":"No graph.","entry":null,"exit":null,"timeframe":null},"graph":null,"decidedInputs":[],)"
            R"("usesPoints":false,"rebuilt":[]})");
}

TEST(TranslationJson, WritesPiecesSummaryGraphAndInputs) {
  Mql5Translation t;
  t.kind = ProgramKind::expert;
  // The quotes in the detail must come out escaped. The second piece is an empty span, starting
  // and ending at 10, and is written like the other.
  t.pieces = {Piece{Verdict::different, PieceGroup::risk, "Lot size", "Say \"100%\".", 3, 9, 2},
              Piece{Verdict::ignored, PieceGroup::exit, "t", "d", 10, 10, 4}};
  t.summary = TranslationSummary{1, 1, 0, 1, "Built.", "RSI below 30", "RSI above 70", "H1"};
  strategy::GraphDocument graph;
  // Whole-number positions keep a decimal: 120.0 is expected, not 120.
  graph.nodes.push_back(strategy::GraphNode{"mql-1", "strategy.long_exit@1", 0.0, 120.0, support::Json::object()});
  t.graph = graph;
  t.decided_inputs = {DecidedInput{"UseFilter", "true", 3}};
  t.uses_points = true;
  t.rebuilt = {"lastHigh"};
  EXPECT_EQ(translation_json(t).value(),
            R"({"kind":"expert","pieces":[)"
            R"({"verdict":"different","group":"risk","title":"Lot size","detail":"Say \"100%\".",)"
            R"("start":3,"end":9,"line":2},)"
            R"({"verdict":"ignored","group":"exit","title":"t","detail":"d","start":10,"end":10,"line":4}],)"
            R"("summary":{"exact":1,"different":1,"unsupported":0,"ignored":1,"headline":"Built.",)"
            R"("entry":"RSI below 30","exit":"RSI above 70","timeframe":"H1"},)"
            R"("graph":{"formatVersion":1,"nodes":[{"id":"mql-1","kind":"strategy.long_exit@1","x":0.0,"y":120.0,)"
            R"("params":{}}],"edges":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}},)"
            R"("decidedInputs":[{"name":"UseFilter","value":"true","line":3}],"usesPoints":true,)"
            R"("rebuilt":["lastHigh"]})");
}

TEST(TranslationJson, RefusesTextThatIsNotUtf8) {
  Mql5Translation t;
  // 0xC3 opens a two-byte UTF-8 sequence, and here the text ends before its second byte.
  t.summary.headline = "\xC3";
  EXPECT_FALSE(translation_json(t).has_value());
}

}  // namespace
}  // namespace velmar::mql5
