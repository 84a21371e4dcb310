// Every Expert Advisor of testdata, written in its own style, translated whole: each part of the
// code the translation could not use, and each condition it built or refused, has its piece.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "composition/official_definitions.hpp"
#include "mql5/exec/expert_run.hpp"
#include "mql5/lib/strategy_build.hpp"
#include "mql5/lib/translate.hpp"
#include "mql5/parser/program_parser.hpp"
#include "support/files.hpp"
#include "support/text.hpp"

namespace velmar::mql5 {
namespace {

const std::filesystem::path kTestdata = std::filesystem::path(VELMAR_SOURCE_DIR) / "core/mql5/testdata";

// The pieces as byte ranges of the source, for comparing with the spans of the run.
class PieceRanges {
 public:
  PieceRanges(std::string_view source, const std::vector<Piece>& pieces) {
    std::vector<std::uint64_t> utf16_to_byte;
    for (std::size_t i = 0; i < source.size();) {
      const std::size_t at = i;
      const char32_t c = support::decode_utf8_at(source, i);
      utf16_to_byte.push_back(at);
      if (c > 0xFFFF) utf16_to_byte.push_back(at);
    }
    utf16_to_byte.push_back(source.size());
    for (const Piece& piece : pieces) ranges_.emplace_back(utf16_to_byte.at(piece.start), utf16_to_byte.at(piece.end));
  }

  // Some piece starts at or covers the start of the span.
  [[nodiscard]] bool covers(std::uint64_t start) const {
    for (const auto& [from, to] : ranges_) {
      if (from == start || (from <= start && start < to)) return true;
    }
    return false;
  }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

TEST(TranslationCoverageTest, WhatTheTranslationDidNotUseHasItsPiece) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kTestdata)) {
    if (entry.path().extension() != ".mq5") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string source = support::read_file(entry.path(), "test").value_or("");
    const auto translation = translate_mql5(source, std::nullopt);
    ASSERT_TRUE(translation.has_value()) << translation.error();
    const PieceRanges pieces(source, translation->pieces);

    const Mql5Program program = parse_program(source);
    const ExpertRun run = run_expert(program, source, std::nullopt);
    for (const ByteSpan& span : program.skipped) EXPECT_TRUE(pieces.covers(span.start)) << "skipped at " << span.start;
    for (const ByteSpan& span : program.undecided) EXPECT_TRUE(pieces.covers(span.start)) << "undecided at " << span.start;
    for (const Shared<IndicatorCall>& call : run.indicator_calls) {
      EXPECT_TRUE(pieces.covers(call->span_start)) << call->name << " at " << call->span_start;
    }
    for (const NamedSpan& call : run.old_form_calls) EXPECT_TRUE(pieces.covers(call.span.start)) << call.name;
    for (const TradeCall& call : run.trade_calls) {
      const bool simulated = call.kind == TradeCallKind::buy || call.kind == TradeCallKind::close ||
                             call.kind == TradeCallKind::sell_to_close || call.kind == TradeCallKind::buy_to_close;
      if (!simulated) {
        EXPECT_TRUE(pieces.covers(call.span.start)) << "trade call at " << call.span.start;
      }
    }

    // Each leaf of the conditions the graph keeps, built or not.
    const StrategyBuild built = build_strategy(*composition::build_registry(), run);
    SpanMap leaves;
    for (const TradeCall& buy : buys_in_view(built)) gather_span_leaves(buy.cond, true, leaves);
    for (const TradeCall& close : calls_at(built.closes, built.exit_group.kept)) {
      gather_span_leaves(close.cond, false, leaves);
    }
    for (const auto& [span, leaf] : leaves) {
      if (span.start < 0 || (!leaf.unknown && !built.outcomes.contains(span))) continue;
      // Open positions are explained once per group and title.
      const bool positions =
          leaf.reasons.has_kind(ReasonKind::open_positions) || leaf.reasons.has_kind(ReasonKind::position_choice);
      if (leaf.unknown && positions) continue;
      EXPECT_TRUE(pieces.covers(static_cast<std::uint64_t>(span.start))) << "condition at " << span.start;
    }
  }
  EXPECT_GE(files, 9u);
}

}  // namespace
}  // namespace velmar::mql5
