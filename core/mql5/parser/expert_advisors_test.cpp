// The Expert Advisors of testdata/, read whole: the functions, inputs, skipped and undecided code
// that a reader of each file expects.
#include <gtest/gtest.h>

#include <string>

#include "mql5/parser/internal/tree_sketch.hpp"
#include "mql5/parser/program_parser.hpp"
#include "support/files.hpp"

namespace velmar::mql5 {
namespace {

// What one file must yield. The lists are compared whole, so a missing, extra or reordered entry
// fails, and skipped or undecided code is given as its exact text, inner spaces and line breaks
// included.
struct ExpertCase {
  std::string file;
  std::vector<std::string> functions;  // "Class::name" or "name", in file order
  std::vector<std::string> inputs;
  std::vector<std::string> skipped;
  std::vector<std::string> undecided;
};

// Cuts the text of each span out of the source, so that a failure shows code rather than offsets.
std::vector<std::string> texts(std::string_view source, const std::vector<ByteSpan>& spans) {
  std::vector<std::string> out;
  for (const ByteSpan& s : spans) out.emplace_back(span_text(source, s));
  return out;
}

// The Skipped statements anywhere in a list of statements, as texts.
void collect_skipped(std::string_view source, const std::vector<Mql5Stmt>& stmts, std::vector<std::string>& out);

// Handles one statement and goes down into those nested in it; with the list overload below it
// walks a whole body in source order. The two call each other, which is why the list one is
// declared first. A kind of statement that gains nested statements needs a line here, or skips
// inside it go unseen.
void collect_skipped(std::string_view source, const Mql5Stmt& s, std::vector<std::string>& out) {
  if (s.kind() == StmtKind::Skipped) out.emplace_back(span_text(source, s.span));
  if (const auto* b = s.as<stmt::Block>()) collect_skipped(source, b->stmts, out);
  if (const auto* i = s.as<stmt::If>()) {
    collect_skipped(source, *i->then_branch, out);
    // The else branch needs two stars: one for the optional around it, one for the box that holds
    // the statement.
    if (i->else_branch) collect_skipped(source, **i->else_branch, out);
  }
  if (const auto* f = s.as<stmt::For>()) collect_skipped(source, *f->body, out);
  if (const auto* w = s.as<stmt::While>()) collect_skipped(source, *w->body, out);
  if (const auto* d = s.as<stmt::DoWhile>()) collect_skipped(source, *d->body, out);
  if (const auto* sw = s.as<stmt::Switch>())
    for (const Mql5Case& c : sw->cases) collect_skipped(source, c.body, out);
}

void collect_skipped(std::string_view source, const std::vector<Mql5Stmt>& stmts, std::vector<std::string>& out) {
  for (const Mql5Stmt& s : stmts) collect_skipped(source, s, out);
}

class ExpertAdvisors : public testing::TestWithParam<ExpertCase> {};

TEST_P(ExpertAdvisors, ReadAsTheirReaderExpects) {
  const ExpertCase& c = GetParam();
  const auto source = support::read_file(std::string(VELMAR_SOURCE_DIR) + "/core/mql5/testdata/" + c.file, "test");
  ASSERT_TRUE(source) << source.error();
  const Mql5Program p = parse_program(*source);

  std::vector<std::string> functions;
  // A constructor carries its class name twice: class CRing and name CRing give "CRing::CRing". A
  // free function has no class_name and stays bare, such as "OnTick".
  for (const Mql5Function& f : p.functions) functions.push_back((f.class_name ? *f.class_name + "::" : "") + f.name);
  EXPECT_EQ(functions, c.functions);
  std::vector<std::string> inputs;
  for (const Mql5Global& g : p.globals)
    if (g.is_input) inputs.push_back(g.decl.name);
  EXPECT_EQ(inputs, c.inputs);
  EXPECT_EQ(texts(*source, p.skipped), c.skipped);
  EXPECT_EQ(texts(*source, p.undecided), c.undecided);

  // A statement skipped inside a function is one of the skipped spans, and nothing else is.
  std::vector<std::string> in_bodies;
  for (const Mql5Function& f : p.functions) collect_skipped(*source, f.body, in_bodies);
  // The check goes one way, from the bodies to the expected list. Entries outside functions, such
  // as the "input group" lines, are found in no body and are not asked for. Comparison is by text,
  // so two skips with the same words match one entry.
  for (const std::string& s : in_bodies) EXPECT_NE(std::find(c.skipped.begin(), c.skipped.end(), s), c.skipped.end()) << s;
}

// One test per file. Input group lines count as skipped, not as inputs. In
// rsi_reversal_classes.mq5 two calls in a row, with the line break between them, make one
// undecided span.
INSTANTIATE_TEST_SUITE_P(
    Files, ExpertAdvisors,
    testing::Values(
        ExpertCase{"ma_cross_trade.mq5",
                   {"OnInit", "OnDeinit", "IsNewBar", "RollDay", "HasOpenPosition", "SpreadIsFine", "ReadAverages",
                    "CrossedUp", "CrossedDown", "Confirmed", "OpenLong", "CloseLongs", "OnTick", "OnTradeTransaction"},
                   {"FastPeriod", "SlowPeriod", "MaMethod", "MaPrice", "SignalFrame", "Lots", "StopPoints",
                    "TargetPoints", "MaxPerDay", "Confirm", "RsiPeriod", "RsiFloor", "TradeComment"},
                   {"input group \"Averages\"", "input group \"Risk\""},
                   {}},
        ExpertCase{"rsi_reversal_classes.mq5",
                   {"CRing::CRing", "CRing::Push", "CRing::Back", "CRing::Count", "CRsiSignal::Value",
                    "CRsiSignal::Type", "CRsiSignal::CRsiSignal", "CRsiSignal::Init", "CRsiSignal::Refresh",
                    "CRsiSignal::LongEntry", "CRsiSignal::LongExit", "CRiskManager::Clamp",
                    "CRiskManager::CRiskManager", "CRiskManager::Volume", "CRiskManager::Levels", "Largest", "OnInit",
                    "OnDeinit", "HaveLong", "TrailStop", "OnTick"},
                   {"RsiPeriod", "EntryLevel", "ExitLevel", "ExitRule", "RiskPercent", "StopPips", "RewardRatio",
                    "TrailPips"},
                   {"input group \"Signal\"", "input group \"Money\"", "typedef double (*PriceReader)(int shift);",
                    "bool              operator==(const CRing &other) const;",
                    "::Print(\"rsi reversal ready on \", _Symbol);", "CObject *entry = (CObject*)g_signal;"},
                   {"g_trade.SetAsyncMode(false);\n   g_trade.LogLevel(LOG_LEVEL_ERRORS);"}},
        ExpertCase{"mql4_style_orders.mq5",
                   {"init", "deinit", "CountOpen", "CountDay", "InWindow", "Average", "BuySignal", "CloseOnCross",
                    "MoveToBreakEven", "TradeLots", "ErrorText", "ShouldRetry", "SendWithRetry", "ShowState", "start",
                    "OnInit", "OnDeinit", "OnTick"},
                   {},
                   {},
                   {}},
        ExpertCase{"session_breakout.mq5",
                   {"OnInit", "OnDeinit", "DayStart", "BuildRange", "MinuteOfDay", "HavePosition", "EnterOnBreak",
                    "CloseAtSessionEnd", "OnTick", "WriteJournal", "OnTradeTransaction", "AverageDailyRange", "OnTimer"},
                   {"RangeStartHour", "RangeEndHour", "CloseHour", "BufferPoints", "TargetFactor", "RiskLots",
                    "DrawRange", "RangeColor", "FirstTradingDay", "JournalFile"},
                   {},
                   {}}),
    [](const testing::TestParamInfo<ExpertCase>& info) {
      // GoogleTest allows letters, digits and underscores in such names, so the extension goes:
      // "ma_cross_trade.mq5" becomes "ma_cross_trade".
      return info.param.file.substr(0, info.param.file.find('.'));
    });

// Looks at what parse_program keeps besides functions: values behind names, enumerator names and
// class fields.
TEST(ExpertAdvisors, TheirDefinesAndEnumeratorsAreNamedValues) {
  const auto source = support::read_file(std::string(VELMAR_SOURCE_DIR) + "/core/mql5/testdata/rsi_reversal_classes.mq5", "test");
  ASSERT_TRUE(source);
  const Mql5Program p = parse_program(*source);
  std::vector<std::string> named;
  // sketch turns the value's tree into text, so structure is checked too: the comma in RISK_LIMITS
  // has become a List of two, 0.5 and 5.
  for (const Mql5Define& d : p.defines) named.push_back(d.name + " = " + sketch(d.value));
  // The macros with arguments and the #else branch leave no value.
  EXPECT_EQ(named, (std::vector<std::string>{"MAGIC_NUMBER = 7301", "OVERSOLD = 30", "OVERBOUGHT = 70",
                                             "RISK_LIMITS = List[0.5, 5]",
                                             "ACCOUNT_MONEY = Call(AccountInfoDouble, [ACCOUNT_BALANCE])",
                                             "EXIT_TRAILING = 4"}));
  // Enumerators stand here with or without a value among the defines: EXIT_TRAILING is also there
  // as 4, the other two are not.
  EXPECT_EQ(p.enum_constants, (std::vector<std::string>{"EXIT_TARGET", "EXIT_OVERBOUGHT", "EXIT_TRAILING"}));
  std::vector<std::string> fields;
  // Classes are kept in `structs` under their name. A field whose type is another class, such as
  // m_history, shows that class's name.
  for (const Mql5Field& f : p.structs.at("CRsiSignal")) fields.push_back(f.name + ": " + f.type);
  EXPECT_EQ(fields, (std::vector<std::string>{"m_handle: int", "m_period: int", "m_values: double",
                                              "m_history: CRing", "s_instances: int"}));
}

}  // namespace
}  // namespace velmar::mql5
