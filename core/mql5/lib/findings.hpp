#pragma once
// The findings of a translation as pieces of the source, in a fixed order: code not read, the
// point size, kept values, undecided code, old-form and other indicator calls, conditions, risk,
// buys, left-out calls, orders not simulated, the market and the timer.
//   PieceList pieces(source);
//   add_findings({source, program, run, point, registry, built}, pieces);
#include <optional>
#include <string>
#include <string_view>

#include "composition/registry.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/lib/pieces.hpp"
#include "mql5/lib/strategy_build.hpp"
#include "mql5/parser/syntax_tree.hpp"

namespace velmar::mql5 {

// What the translation read, ran and built, for its findings.
struct FindingsInput {
  std::string_view source;
  const Mql5Program& program;
  const ExpertRun& run;
  std::optional<double> point;
  const composition::Registry& registry;
  const StrategyBuild& built;
};

void add_findings(const FindingsInput& input, PieceList& pieces);

// The call as written, on one line: white space runs as one blank, trimmed, at most 90
// characters (87 and "..." for a longer one); empty for a span that cuts a character.
[[nodiscard]] std::string call_title(std::string_view source, std::uint64_t start, std::uint64_t end);

}  // namespace velmar::mql5
