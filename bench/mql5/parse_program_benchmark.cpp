// Reading an MQL5 file: preprocess, tokenize and parse a generated Expert Advisor of 2 MB (with the
// program's release outside the timing, and with it inside), each stage on its own, and the whole
// over sizes from 256 KB to 4 MB and over the tests' Expert Advisors repeated 1 to 64 times, to
// show the time is linear in the length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mql5/lexer/preprocessor.hpp"
#include "mql5/lexer/tokenizer.hpp"
#include "mql5/parser/program_parser.hpp"
#include "support/files.hpp"

namespace velmar::mql5 {
namespace {

// Opens every generated source once. The numbered blocks rely on it for `trade`, which their
// Manage functions call.
const char* const kHeader = R"(//+------------------------------------------------------------------+
//| Generated Expert Advisor: moving-average and RSI rules            |
//+------------------------------------------------------------------+
#property copyright "VELMAR benchmark"
#property version   "1.00"
#property strict
#include <Trade\Trade.mqh>
#define MAGIC 20240101
#define SLIPPAGE 10
input int    FastPeriod = 12;
input int    SlowPeriod = 26;
input double Lots       = 0.10;
input group "Risk";
sinput string Comment_  = "bench";
enum TradeMode { MODE_LONG, MODE_SHORT = 2, MODE_BOTH };
CTrade trade;
)";

// One numbered block of code: a class, globals, helpers with loops, branches and calls.
std::string piece(int n) {
  // The number is appended to every class, function and global of the block, so repeated blocks do
  // not declare the same name twice: block 3 has CSignal3, handle3, buffer3 and Average3.
  const std::string i = std::to_string(n);
  std::string s;
  s += "class CSignal" + i + " : public CObject {\n public:\n  int m_period;\n  double m_level[4];\n";
  s += "  CSignal" + i + "() : m_period(14) { m_level[0] = 30.0; }\n";
  s += "  bool Check(const double &values[], int count) const {\n";
  s += "    for (int k = 1; k < count; k++) { if (values[k] > m_level[0] && values[k - 1] <= m_level[0]) return true; }\n";
  s += "    return false;\n  }\n};\n";
  s += "int    handle" + i + " = INVALID_HANDLE;\ndouble buffer" + i + "[];\ndatetime lastBar" + i + " = 0;\n";
  s += "/* Block comment " + i + ": entries are counted per day, stops follow the close. */\n";
  // Each block carries a conditional with code in both branches, so the preprocessor has
  // directives to resolve throughout the file and not just in the header.
  s += "#ifdef __MQL5__\n";
  s += "double Average" + i + "(const double &a[], int from, int count) {\n";
  s += "  double sum = 0.0;\n  for (int k = from; k < from + count; ++k) sum += a[k];\n";
  s += "  return count > 0 ? sum / count : 0.0;\n}\n";
  s += "#else\nint Old" + i + "() { return 0; }\n#endif\n";
  s += "void Manage" + i + "(ulong ticket, double stop, double target) {\n";
  s += "  MqlTick tick;\n  if (!SymbolInfoTick(_Symbol, tick)) return;\n";
  s += "  double price = NormalizeDouble(tick.bid - stop * _Point, _Digits);\n";
  s += "  switch ((int)PositionGetInteger(POSITION_TYPE)) {\n";
  s += "    case POSITION_TYPE_BUY: if (price > PositionGetDouble(POSITION_SL)) trade.PositionModify(ticket, price, target); break;\n";
  s += "    case POSITION_TYPE_SELL: break;\n    default: Print(\"unexpected type \", ticket);\n  }\n";
  s += "  string note = StringFormat(\"%s %d\", \"block\", " + i + ");\n";
  s += "  color c = C'0,128,255';\n  datetime when = D'2024.01.01 10:00';\n";
  s += "  while (price > 0 && stop < 100) { stop *= 1.5; price -= stop; }\n";
  s += "  do { target = MathMax(target, price + 0x1F * _Point); } while (target < price);\n}\n";
  return s;
}

// Only whole blocks are added, so the result passes `bytes` by less than one block, and a size
// below the header's gives the header alone. Callers therefore report source.size() and not the
// size they asked for.
std::string generated_source(std::size_t bytes) {
  std::string s = kHeader;
  for (int n = 0; s.size() < bytes; ++n) s += piece(n);
  return s;
}

// Built on the first call and then shared, so the 2 MB benchmarks read identical text. Each calls
// it before its timed loop, which keeps the generation off the clock.
const std::string& two_megabytes() {
  static const std::string source = generated_source(std::size_t{2} << 20);
  return source;
}

// Call it after the timed loop, when state.iterations() holds the full count.
void set_bytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Measures parsing without the cost of freeing the result. Its difference from
// BM_ParseAndReleaseProgram2MB is roughly the price of the release.
void BM_ParseProgram2MB(benchmark::State& state) {
  const std::string& source = two_megabytes();
  for (auto _ : state) {
    Mql5Program program = parse_program(source);
    benchmark::DoNotOptimize(program);
    state.PauseTiming();
    // Replaces the parsed program with an empty one while the clock is stopped. Without this the
    // destructor at the end of the loop body would free the whole program on the clock.
    program = Mql5Program{};
    state.ResumeTiming();
  }
  set_bytes(state, source.size());
}
BENCHMARK(BM_ParseProgram2MB)->Unit(benchmark::kMillisecond);

void BM_ParseAndReleaseProgram2MB(benchmark::State& state) {
  const std::string& source = two_megabytes();
  // The program is a temporary that dies at the end of this statement, so its destruction is part
  // of the time.
  for (auto _ : state) benchmark::DoNotOptimize(parse_program(source));
  set_bytes(state, source.size());
}
BENCHMARK(BM_ParseAndReleaseProgram2MB)->Unit(benchmark::kMillisecond);

void BM_Preprocess2MB(benchmark::State& state) {
  const std::string& source = two_megabytes();
  for (auto _ : state) benchmark::DoNotOptimize(preprocess(source));
  set_bytes(state, source.size());
}
BENCHMARK(BM_Preprocess2MB)->Unit(benchmark::kMillisecond);

void BM_Tokenize2MB(benchmark::State& state) {
  // Preprocessing happens once, before the loop, so only the tokenizer is timed. The throughput is
  // counted over the preprocessed text, whose length can differ from the source's, so its bytes
  // per second are not directly comparable with the other stages.
  const std::string text = preprocess(two_megabytes()).text;
  for (auto _ : state) benchmark::DoNotOptimize(tokenize(text, 0, text.size()));
  set_bytes(state, text.size());
}
BENCHMARK(BM_Tokenize2MB)->Unit(benchmark::kMillisecond);

void BM_ParseProgramBySize(benchmark::State& state) {
  const std::string source = generated_source(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(parse_program(source));
  set_bytes(state, source.size());
  // The fit uses the real length and not the requested one, because generated_source runs over by
  // part of a block.
  state.SetComplexityN(static_cast<std::int64_t>(source.size()));
}
// Five sizes, each double the one before: 256 KB, 512 KB, 1 MB, 2 MB and 4 MB. The complexity fit
// needs several sizes to tell how well a straight line matches.
BENCHMARK(BM_ParseProgramBySize)->RangeMultiplier(2)->Range(256 << 10, 4 << 20)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The Expert Advisors of core/mql5/testdata, one after another; empty when they cannot be read.
const std::string& expert_advisors() {
  // Read once and kept for the whole process, so an empty result is kept as well.
  static const std::string text = [] {
    // The folder is found from this source file's path, so the source tree must still be there at
    // run time; if the compiler was given a relative path, the working directory matters too.
    const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / "../../core/mql5/testdata";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code a folder that cannot be opened yields no entries instead of an
    // exception, which leaves the text empty.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
      if (entry.path().extension() == ".mq5") files.push_back(entry.path());
    // Directory order is unspecified; sorting gives the same concatenation on every run.
    std::sort(files.begin(), files.end());
    std::string all;
    // A file that cannot be read is left out and the others are still used.
    for (const auto& file : files)
      if (auto bytes = support::read_file(file, "bench")) all += *bytes;
    return all;
  }();
  return text;
}

void BM_ParseExpertAdvisorsRepeated(benchmark::State& state) {
  // Without any text there is nothing to time and the lengths for the fit would all be 0, so the
  // case is reported as an error before the loop.
  if (expert_advisors().empty()) {
    state.SkipWithError("core/mql5/testdata cannot be read");
    return;
  }
  std::string source;
  for (std::int64_t i = 0; i < state.range(0); ++i) source += expert_advisors();
  for (auto _ : state) benchmark::DoNotOptimize(parse_program(source));
  set_bytes(state, source.size());
  state.SetComplexityN(static_cast<std::int64_t>(source.size()));
}
// Runs with 1, 4, 16 and 64 copies. The copies repeat the same names, which keeps the mix of
// syntax constant while the length grows.
BENCHMARK(BM_ParseExpertAdvisorsRepeated)->RangeMultiplier(4)->Range(1, 64)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmar::mql5
