/*
 * Checks the signature from both sides: edits that must leave the digest alone and edits that must
 * change it. The base graph is held as JSON text; with() replaces one fragment, read() turns the
 * result into a graph, and its digest is compared with the base's. One test fixes the canonical
 * text itself, which catches a change that shifts all digests alike and would pass those
 * comparisons.
 */
#include "strategy/strategy_signature.hpp"

#include <gtest/gtest.h>

#include "support/digest.hpp"
#include "support/json_reader.hpp"

namespace velmar::strategy {
namespace {

using support::Json;

GraphDocument read(std::string_view text) { return read_graph_document(support::parse_json(text).value()).value(); }

// Nodes and edges stand in the reverse of their canonical order, rsi before price and port source
// before b, so that CanonicalText shows the sorting at work.
constexpr std::string_view kBase =
    R"({"formatVersion":1,"viewport":{"x":0,"y":0,"zoom":1},"nodes":[)"
    R"({"id":"rsi","kind":"official.rsi@1","x":10,"y":20,"params":{"period":14,"__appearance":{"tag":"a"}}},)"
    R"({"id":"price","kind":"official.price_series@1","x":0,"y":0,"params":{}}],)"
    R"("edges":[{"id":"e1","source":"price","sourcePort":"value","target":"rsi","targetPort":"source"},)"
    R"({"id":"e2","source":"price","sourcePort":"value","target":"rsi","targetPort":"b"}]})";

// Replaces the first occurrence only, so a fragment must be long enough to single out its place.
// One that is not found fails the expectation, and replace then throws because npos lies past the
// end.
std::string with(std::string_view from, std::string_view to) {
  std::string text(kBase);
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return text;
}

TEST(StrategySignature, EmptyGraphHashesTheEmptyPair) {
  EXPECT_EQ(strategy_signature(GraphDocument{}), support::sha256_hex("[[],[]]"));
  EXPECT_EQ(signals_signature("abc"), "signals:abc");
}

TEST(StrategySignature, CanonicalText) {
  EXPECT_EQ(support::json_to_vec(canonical_strategy(read(kBase))).value(),
            R"([[["price","official.price_series@1",{}],["rsi","official.rsi@1",{"period":14}]],)"
            R"([["price","value","rsi","b"],["price","value","rsi","source"]]])");
}

TEST(StrategySignature, IgnoresWhatDoesNotCompute) {
  const std::string base = strategy_signature(read(kBase));
  const std::pair<std::string_view, std::string_view> same[] = {
      {R"("x":10,"y":20)", R"("x":-300.5,"y":7)"},
      {R"("viewport":{"x":0,"y":0,"zoom":1})", R"("viewport":{"x":5,"y":9,"zoom":2})"},
      {R"("id":"e1")", R"("id":"renamed")"},
      {R"({"tag":"a"})", R"({"tag":"b","color":1})"},
      {R"("formatVersion":1)", R"("formatVersion":2)"},
  };
  for (const auto& [from, to] : same) EXPECT_EQ(strategy_signature(read(with(from, to))), base) << to;

  // Reordering nodes and edges in the document.
  GraphDocument reordered = read(kBase);
  // The swaps put both lists into canonical order, so sorted and unsorted input must give the same
  // digest.
  std::swap(reordered.nodes[0], reordered.nodes[1]);
  std::swap(reordered.edges[0], reordered.edges[1]);
  EXPECT_EQ(strategy_signature(reordered), base);
}

TEST(StrategySignature, ChangesWithWhatComputes) {
  const std::string base = strategy_signature(read(kBase));
  // 14 and 14.0 are equal as numbers but print differently, so the digests differ. The key __look
  // counts as a param, while __appearance does not. Renaming the node leaves the edges pointing at
  // rsi, which the reader accepts.
  const std::pair<std::string_view, std::string_view> changed[] = {
      {R"("period":14)", R"("period":15)"},
      {R"("period":14)", R"("period":14.0)"},
      {R"({"tag":"a"})", R"({"tag":"a"},"__look":1)"},
      {R"("id":"rsi")", R"("id":"rsi2")"},
      {R"("kind":"official.rsi@1")", R"("kind":"official.rsi@2")"},
      {R"("targetPort":"source")", R"("targetPort":"other")"},
      {R"("sourcePort":"value","target":"rsi","targetPort":"b")", R"("sourcePort":"x","target":"rsi","targetPort":"b")"},
  };
  for (const auto& [from, to] : changed) EXPECT_NE(strategy_signature(read(with(from, to))), base) << to;
}

TEST(StrategySignature, NumbersKeepTheirReadForm) {
  // 1e3 is read as a floating-point number and prints like 1000.0, while 1000 stays an integer.
  // The digest follows the type after reading, not the spelling.
  EXPECT_EQ(strategy_signature(read(with(R"("period":14)", R"("period":1e3)"))),
            strategy_signature(read(with(R"("period":14)", R"("period":1000.0)"))));
  EXPECT_NE(strategy_signature(read(with(R"("period":14)", R"("period":1000)"))),
            strategy_signature(read(with(R"("period":14)", R"("period":1000.0)"))));
}

}  // namespace
}  // namespace velmar::strategy
