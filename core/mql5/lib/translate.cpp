#include "mql5/lib/translate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "composition/official_definitions.hpp"
#include "mql5/exec/expert_run.hpp"
#include "mql5/graph/number_texts.hpp"
#include "mql5/lib/findings.hpp"
#include "mql5/lib/headline.hpp"
#include "mql5/lib/pieces.hpp"
#include "mql5/lib/strategy_build.hpp"
#include "mql5/parser/program_parser.hpp"
#include "support/text.hpp"

namespace velmar::mql5 {
namespace {

ProgramKind program_kind(const ExpertRun& run) {
  if (run.has_on_tick || run.timer_traded) return ProgramKind::expert;
  if (run.has_on_calculate) return ProgramKind::indicator;
  if (run.has_on_start) return ProgramKind::script;
  return ProgramKind::unknown;
}

bool has_buy(const ExpertRun& run) {
  return std::ranges::any_of(run.trade_calls, [](const TradeCall& call) { return call.kind == TradeCallKind::buy; });
}

TranslationSummary counted(const std::vector<Piece>& pieces) {
  TranslationSummary summary;
  for (const Piece& piece : pieces) {
    switch (piece.verdict) {
      case Verdict::exact: ++summary.exact; break;
      case Verdict::different: ++summary.different; break;
      case Verdict::unsupported: ++summary.unsupported; break;
      case Verdict::ignored: ++summary.ignored; break;
    }
  }
  return summary;
}

std::vector<DecidedInput> decided_inputs(const ExpertRun& run, const SourcePositions& positions) {
  std::vector<DecidedInput> inputs;
  inputs.reserve(run.decided_inputs.size());
  for (const InputRecord& input : run.decided_inputs) {
    const std::size_t start = std::min<std::size_t>(input.span.start, positions.size());
    inputs.push_back(DecidedInput{input.name, input.value, positions.at(start).line});
  }
  return inputs;
}

// The name of a timeframe of a number of minutes that the graph runs on.
std::optional<std::string> graph_timeframe(const StrategyBuild& strategy) {
  if (!strategy.graph || strategy.run_timeframe.kind() != TimeframeArg::Kind::minutes) return std::nullopt;
  return timeframe_name(strategy.run_timeframe);
}

Mql5Translation answer(const ExpertRun& run, StrategyBuild strategy, PieceList pieces) {
  Mql5Translation t;
  t.kind = program_kind(run);
  t.decided_inputs = decided_inputs(run, pieces.positions());
  t.pieces = std::move(pieces).take_sorted();
  t.summary = counted(t.pieces);
  t.summary.headline = choose_headline(HeadlineFacts{
      .kind = t.kind,
      .steps_ran_out = run.steps_ran_out,
      .traded = !run.trade_calls.empty(),
      .buys = has_buy(run),
      .graph = strategy.graph.has_value(),
      .entry_reads_candles = strategy.entry_reads_candles,
      .exact = t.summary.exact,
      .different = t.summary.different,
      .unsupported = t.summary.unsupported,
  });
  t.summary.entry = std::move(strategy.entry_label);
  t.summary.exit = std::move(strategy.exit_label);
  t.summary.timeframe = graph_timeframe(strategy);
  t.graph = std::move(strategy.graph);
  t.uses_points = !run.point_places.empty();
  t.rebuilt = run.rebuilt_kept;
  return t;
}

}  // namespace

std::optional<std::string> request_refusal(std::string_view source, std::optional<double> point) {
  if (point && !(std::isfinite(*point) && *point > 0.0 && *point <= max_point_size))
    return "The point size must be a positive number, such as 0.00001.";
  if (support::trim_white_space(source).empty()) return "There is no code to read.";
  if (source.size() > max_source_bytes)
    return "This file is larger than 2 MB. VELMAR reads one Expert Advisor at a time.";
  return std::nullopt;
}

std::expected<Mql5Translation, std::string> translate_mql5(std::string_view source, std::optional<double> point) {
  if (std::optional<std::string> refusal = request_refusal(source, point)) return std::unexpected(std::move(*refusal));
  const auto registry = composition::official_registry();
  if (!registry) return std::unexpected(registry.error().message);
  const Mql5Program program = parse_program(source);
  const ExpertRun run = run_expert(program, source, point);

  PieceList pieces(source);
  StrategyBuild strategy = build_strategy(**registry, run);
  add_findings(FindingsInput{source, program, run, point, **registry, strategy}, pieces);
  return answer(run, std::move(strategy), std::move(pieces));
}

}  // namespace velmar::mql5
