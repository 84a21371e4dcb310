// The whole translation of a generated Expert Advisor of 3,000 lines: twelve rules over indicator
// handles of many kinds, whose buys and closes depend on crossings, levels, clock parts, open
// positions and a daily counter, and the bulk of such a file: classes of statistics and a panel
// that OnTick updates, with loops, switches and text. A second run has 60 rules and little else,
// the worst case of many separate buys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "mql5/lib/translate.hpp"

namespace velmar::mql5 {
namespace {

// Declares the names the generated functions share: OnTick uses Lots, MaxPerDay, trade and
// tradesToday, NewDay uses currentDay, and OnInit uses MAGIC.
const char* const kHeader = R"(//+------------------------------------------------------------------+
//| Generated Expert Advisor: many rules over many indicators         |
//+------------------------------------------------------------------+
#property copyright "VELMAR benchmark"
#property version   "1.00"
#include <Trade\Trade.mqh>
#define MAGIC 20240101
input double Lots       = 0.10;
input int    MaxPerDay  = 3;
CTrade trade;
int tradesToday = 0;
int currentDay  = -1;
)";

// Rule n takes entry n % 8, so rules 0 and 8 share a kind and differ in period. Every entry needs
// a %P, which replaced() fills with the period.
const char* const kIndicators[] = {
    "iMA(_Symbol, PERIOD_CURRENT, %P, 0, MODE_SMA, PRICE_CLOSE)",
    "iMA(_Symbol, PERIOD_CURRENT, %P, 0, MODE_EMA, PRICE_TYPICAL)",
    "iRSI(_Symbol, PERIOD_CURRENT, %P, PRICE_CLOSE)",
    "iBands(_Symbol, PERIOD_CURRENT, %P, 0, 2.0, PRICE_CLOSE)",
    "iATR(_Symbol, PERIOD_CURRENT, %P)",
    "iCCI(_Symbol, PERIOD_CURRENT, %P, PRICE_TYPICAL)",
    "iMomentum(_Symbol, PERIOD_CURRENT, %P, PRICE_CLOSE)",
    "iStochastic(_Symbol, PERIOD_CURRENT, %P, 3, 3, MODE_SMA, STO_LOWHIGH)",
};

// Fills the first %P only. A text without one makes std::string::replace throw std::out_of_range,
// since find then returns npos.
std::string replaced(std::string text, const std::string& period) {
  text.replace(text.find("%P"), 2, period);
  return text;
}

// One rule: a handle, its buffer, a reader and a check with a crossing, a level and the hour.
std::string rule(int n) {
  const std::string i = std::to_string(n);
  const std::string period = std::to_string(5 + n % 40);
  std::string s;
  s += "int handle" + i + " = INVALID_HANDLE;\n";
  s += "double values" + i + "[];\n";
  s += "//+------------------------------------------------------------------+\n";
  s += "//| Rule " + i + ": reads its indicator and tells whether it fires       |\n";
  s += "//+------------------------------------------------------------------+\n";
  s += "bool Read" + i + "()\n  {\n";
  // Three values are the least the crossing needs, because it reads indices 1 and 2. OnInit sets
  // the buffer as a series, so index 0 is the current bar and 1 the last closed one.
  s += "   if(CopyBuffer(handle" + i + ", 0, 0, 3, values" + i + ") < 3)\n      return(false);\n";
  s += "   return(true);\n  }\n";
  s += "bool Fires" + i + "()\n  {\n";
  s += "   if(!Read" + i + "())\n      return(false);\n";
  s += "   double close1 = iClose(_Symbol, PERIOD_CURRENT, 1);\n";
  s += "   double close2 = iClose(_Symbol, PERIOD_CURRENT, 2);\n";
  // A crossing takes two closed bars: the older close at or below the indicator and the newer one
  // above it.
  s += "   bool crossed = close1 > values" + i + "[1] && close2 <= values" + i + "[2];\n";
  s += "   MqlDateTime now;\n   TimeToStruct(TimeCurrent(), now);\n";
  // The opening hour is at most 7 and the closing hour at least 16, so the window is never empty.
  // Rule 13 gets 5 and 17, and may fire from 5:00 up to 16:59.
  s += "   if(now.hour < " + std::to_string(n % 8) + " || now.hour >= " + std::to_string(16 + n % 6) + ")\n";
  s += "      return(false);\n";
  s += "   return(crossed && values" + i + "[1] > " + std::to_string(n % 50) + ".5);\n  }\n";
  s += "bool Leaves" + i + "()\n  {\n";
  // The margin below the indicator varies with the rule: 0 points for rule 9, 4 points for rule
  // 13.
  s += "   return(iClose(_Symbol, PERIOD_CURRENT, 1) < values" + i + "[1] - " + std::to_string(n % 9) + " * _Point);\n";
  s += "  }\n\n";
  return s;
}

// A class of statistics over a ring of values and the text the panel shows of it.
std::string support_block(int n) {
  const std::string i = std::to_string(n);
  std::string s;
  s += "//+------------------------------------------------------------------+\n";
  s += "//| Statistics " + i + ": a ring of recent values and their summary      |\n";
  s += "//+------------------------------------------------------------------+\n";
  s += "class CStats" + i + "\n  {\nprivate:\n   double m_values[32];\n   int    m_count;\n   int    m_next;\n";
  s += "public:\n                     CStats" + i + "() : m_count(0), m_next(0) {}\n";
  s += "   void              Add(double value)\n     {\n      m_values[m_next] = value;\n";
  // m_next wraps at 32 while m_count stops there. The filled slots are thus always the first
  // m_count ones, which is why Mean and Deviation can loop from 0 without knowing where the ring
  // starts.
  s += "      m_next = (m_next + 1) % 32;\n      if(m_count < 32)\n         m_count++;\n     }\n";
  s += "   double            Mean() const\n     {\n      if(m_count == 0)\n         return(0.0);\n";
  s += "      double sum = 0.0;\n      for(int k = 0; k < m_count; k++)\n         sum += m_values[k];\n";
  s += "      return(sum / m_count);\n     }\n";
  s += "   double            Deviation() const\n     {\n      double mean = Mean();\n      double sum = 0.0;\n";
  s += "      for(int k = 0; k < m_count; k++)\n         sum += (m_values[k] - mean) * (m_values[k] - mean);\n";
  // Dividing by m_count - 1 needs at least two values; with fewer the result is 0.
  s += "      return(m_count > 1 ? MathSqrt(sum / (m_count - 1)) : 0.0);\n     }\n";
  s += "   string            Describe(int mode) const\n     {\n      switch(mode)\n        {\n";
  s += "         case 0:\n            return(StringFormat(\"mean %.5f\", Mean()));\n";
  s += "         case 1:\n            return(StringFormat(\"deviation %.5f\", Deviation()));\n";
  // Mode 2 ends here and returns the plain "stats" text. PanelLine handles modes above 2 itself,
  // so modes 0 to 3 reach four different outcomes.
  s += "         default:\n            break;\n        }\n      return(\"stats " + i + "\");\n     }\n  };\n";
  s += "CStats" + i + " stats" + i + ";\n\n";
  s += "string PanelLine" + i + "(int mode)\n  {\n   string line = \"" + i + ": \";\n";
  s += "   if(mode > 2)\n      line += \"-\";\n   else\n      line += stats" + i + ".Describe(mode);\n";
  s += "   return(line);\n  }\n\n";
  return s;
}

// Counts newline characters, so a last line without one would not be counted.
std::size_t lines_of(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// `rules` rules, then support blocks until the file reaches `lines`.
std::string generated_expert(int rules, std::size_t lines) {
  std::string s = kHeader;
  for (int n = 0; n < rules; ++n) s += rule(n);
  std::string tick_tail;
  std::string on_tick;
  // NewDay comes first so that the daily counter is reset before any rule compares it with
  // MaxPerDay.
  on_tick += "void OnTick()\n  {\n   NewDay();\n";
  for (int n = 0; n < rules; ++n) {
    const std::string i = std::to_string(n);
    on_tick += "   if(Leaves" + i + "() && PositionSelect(_Symbol))\n      trade.PositionClose(_Symbol);\n";
    // All rules share one counter and one position, so a buy by an earlier rule can hold back the
    // later ones on the same tick. The counter rises only when Buy succeeds.
    on_tick += "   if(Fires" + i + "() && !PositionSelect(_Symbol) && tradesToday < MaxPerDay)\n     {\n";
    on_tick += "      double low1 = iLow(_Symbol, PERIOD_CURRENT, 1);\n";
    on_tick += "      if(trade.Buy(Lots, _Symbol, 0, low1, 0))\n         tradesToday++;\n     }\n";
  }
  std::string init = "int OnInit()\n  {\n";
  for (int n = 0; n < rules; ++n) {
    // Rule 13 gets entry 13 % 8 = 5, iCCI, with period 5 + 13 = 18. Since 40 is a multiple of 8,
    // rule 40 repeats the indicator and period of rule 0.
    init += "   handle" + std::to_string(n) + " = " +
            replaced(kIndicators[n % std::size(kIndicators)], std::to_string(5 + n % 40)) + ";\n";
    init += "   ArraySetAsSeries(values" + std::to_string(n) + ", true);\n";
  }
  init += "   trade.SetExpertMagicNumber(MAGIC);\n   return(INIT_SUCCEEDED);\n  }\n\n";
  const std::string day = "void NewDay()\n  {\n   MqlDateTime now;\n   TimeToStruct(TimeCurrent(), now);\n"
                          "   if(now.day != currentDay)\n     {\n      currentDay = now.day;\n      tradesToday = 0;\n"
                          "     }\n  }\n\n";
  std::string panel = "void UpdatePanel()\n  {\n   string text = \"\";\n";
  int blocks = 0;
  // Captures by reference, so each call sees the strings as they have grown. The closing lines of
  // UpdatePanel and OnTick are added after the loop, which makes `lines` a close target and not an
  // exact length.
  const auto total = [&] { return lines_of(s) + lines_of(init) + lines_of(day) + lines_of(on_tick) + lines_of(panel) + 8; };
  while (total() < lines) {
    s += support_block(blocks);
    panel += "   stats" + std::to_string(blocks) + ".Add(iClose(_Symbol, PERIOD_CURRENT, 1));\n";
    // The mode cycles through 0 to 3, so the blocks together use every branch of PanelLine and
    // Describe. The doubled backslash writes an escape into the generated string and not a line
    // break, so lines_of counts one line here.
    panel += "   text += PanelLine" + std::to_string(blocks) + "(" + std::to_string(blocks % 4) + ") + \"\\n\";\n";
    ++blocks;
  }
  panel += "   Comment(text);\n  }\n\n";
  on_tick += "   UpdatePanel();\n  }\n";
  return s + init + day + panel + on_tick;
}

// The source is generated by the caller before the loop. The translation is destroyed within each
// pass, so its release is timed, and the piece count reported is that of the last pass.
void translate(benchmark::State& state, const std::string& source) {
  state.counters["lines"] = static_cast<double>(lines_of(source));
  std::size_t pieces = 0;
  for (auto _ : state) {
    const auto translation = translate_mql5(source, 0.0001);
    if (!translation) state.SkipWithError(translation.error().c_str());
    // SkipWithError does not leave the loop body, so a failed result still gets here and must not
    // be dereferenced.
    pieces = translation ? translation->pieces.size() : 0;
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}

void BM_TranslateExpertAdvisorOf3000Lines(benchmark::State& state) { translate(state, generated_expert(12, 3000)); }
BENCHMARK(BM_TranslateExpertAdvisorOf3000Lines)->Unit(benchmark::kMillisecond);

// A target of 0 lines leaves out the support blocks. Rules 40 to 59 repeat the indicators and
// periods of rules 0 to 19, but their levels and closing hours differ, so no two rules are the
// same.
void BM_TranslateSixtyRules(benchmark::State& state) { translate(state, generated_expert(60, 0)); }
BENCHMARK(BM_TranslateSixtyRules)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmar::mql5
