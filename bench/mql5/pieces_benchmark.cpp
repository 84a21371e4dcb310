// The pieces of a 2 MB Expert Advisor made of unparseable statements: one piece for every span
// the reader skipped, placed as UTF-16 positions and lines and sorted, with the statements one a
// line (every piece stands alone) and all on one line (every piece folds into the first). The
// reading itself is outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mql5/lib/pieces.hpp"
#include "mql5/parser/program_parser.hpp"

namespace velmar::mql5 {
namespace {

// An OnTick of `statement` repeated to 2,000,000 bytes.
std::string unparseable_source(std::string_view statement) {
  std::string s = "void OnTick() {\n";
  while (s.size() + statement.size() + 2 <= 2'000'000) s += statement;
  return s += "}\n";
}

void place_skipped(benchmark::State& state, std::string_view statement) {
  const std::string source = unparseable_source(statement);
  const std::vector<ByteSpan> skipped = parse_program(source).skipped;
  std::size_t pieces = 0;
  for (auto _ : state) {
    PieceList list(source);
    for (const ByteSpan& span : skipped)
      list.add_piece(Verdict::unsupported, PieceGroup::structure, span.start, span.end, "Code VELMAR could not read",
                     "This part uses syntax VELMAR does not parse. It was skipped.");
    const std::vector<Piece> sorted = std::move(list).take_sorted();
    pieces = sorted.size();
    benchmark::DoNotOptimize(sorted.data());
  }
  state.counters["skipped"] = static_cast<double>(skipped.size());
  state.counters["pieces"] = static_cast<double>(pieces);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void BM_PiecesOfUnparseableLines2MB(benchmark::State& state) { place_skipped(state, "  x = = \"\xC3\xA9\";\n"); }
BENCHMARK(BM_PiecesOfUnparseableLines2MB)->Unit(benchmark::kMillisecond);

void BM_PiecesOfOneUnparseableLine2MB(benchmark::State& state) { place_skipped(state, "x = = \"\xC3\xA9\"; "); }
BENCHMARK(BM_PiecesOfOneUnparseableLine2MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::mql5
