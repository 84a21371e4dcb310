/*
 * Runs small MQL5 programs through the whole translation and checks the pieces that come back:
 * their titles, verdicts, details, lines and spans. One helper translates and hands back the
 * pieces, another picks those with a given title, and the tests count the picks before they look
 * inside. Titles are compared as whole strings, so a change of wording in the findings shows up
 * here as a count of zero. The call title is also tested directly, on byte offsets into a string.
 */
#include "mql5/lib/findings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mql5/lib/translate.hpp"

namespace velmar::mql5 {
namespace {

// A failed translation is reported here and becomes an empty list, so the caller's next size check
// fails instead of the test reading a missing value. The error text is evaluated only when the
// expectation fails.
std::vector<Piece> pieces_of(const std::string& source, std::optional<double> point = std::nullopt) {
  const auto translation = translate_mql5(source, point);
  EXPECT_TRUE(translation.has_value()) << translation.error();
  return translation ? translation->pieces : std::vector<Piece>{};
}

// The pointers point into the vector passed in, so the caller must keep it in a named variable for
// as long as it uses them.
std::vector<const Piece*> titled(const std::vector<Piece>& pieces, std::string_view title) {
  std::vector<const Piece*> found;
  for (const Piece& piece : pieces) {
    if (piece.title == title) found.push_back(&piece);
  }
  return found;
}

TEST(TranslationFindingsTest, ACallIsTitledOnOneShortLine) {
  // Offset 4 skips "x = ", and the end offset is exclusive, hence the + 1 after the closing
  // bracket. The line break, tab and runs of blanks must each shrink to one blank, while the
  // single blank before the bracket stays.
  const std::string source = "x = iMA(_Symbol,\n        PERIOD_H1,\t 14 );  é";
  EXPECT_EQ(call_title(source, 4, source.find(")") + 1), "iMA(_Symbol, PERIOD_H1, 14 )");
  EXPECT_EQ(call_title("  a  ", 0, 5), "a");
  // The call is 8 + 95 + 1 = 104 characters, so the title is its first 87 and three dots, 90 in
  // total.
  const std::string long_call = "iCustom(" + std::string(95, 'x') + ")";
  EXPECT_EQ(call_title(long_call, 0, long_call.size()), long_call.substr(0, 87) + "...");
  // Exactly 90 characters is the longest text that stays whole.
  const std::string ninety(90, 'y');
  EXPECT_EQ(call_title(ninety, 0, 90), ninety);
  // A span that cuts the two bytes of "é", or runs past the text, has no title.
  EXPECT_EQ(call_title(source, 4, source.size() - 1), "");
  EXPECT_EQ(call_title(source, 4, source.size() + 1), "");
}

const char* const kIndicatorExpert = R"(
int rsi1, rsi2, macd;
double a[], b[], m[], s[];
int OnInit() {
  rsi1 = iRSI(_Symbol, PERIOD_CURRENT, 14, PRICE_CLOSE);
  rsi2 = iRSI(_Symbol, PERIOD_CURRENT, 14, PRICE_CLOSE);
  macd = iMACD(_Symbol, PERIOD_CURRENT,
               12, 26, 9, PRICE_CLOSE);
  return INIT_SUCCEEDED;
}
void OnTick() {
  ArraySetAsSeries(m, true); ArraySetAsSeries(s, true); ArraySetAsSeries(a, true);
  if (CopyBuffer(macd, 1, 0, 3, s) < 3 || CopyBuffer(macd, 0, 0, 3, m) < 3) return;
  if (CopyBuffer(rsi1, 0, 0, 3, a) < 3) return;
  if (m[1] > s[1] && a[1] > 50) trade.Buy(0.1);
  if (a[1] < 30) { trade.Sell(0.1); trade.Sell(0.2); }
}
)";

TEST(TranslationFindingsTest, EachIndicatorCallIsOnePieceWithTheLinesTheCodeReads) {
  const std::vector<Piece> pieces = pieces_of(kIndicatorExpert);
  const std::vector<const Piece*> rsi = titled(pieces, "iRSI(_Symbol, PERIOD_CURRENT, 14, PRICE_CLOSE)");
  // An ASSERT, because the next lines read element 0 and must not run on an empty list.
  ASSERT_EQ(rsi.size(), 1u);
  EXPECT_EQ(rsi[0]->line, 5u);
  EXPECT_EQ(rsi[0]->verdict, Verdict::exact);
  EXPECT_EQ(rsi[0]->detail, "Same calculation in VELMAR: RSI(14).");
  const std::vector<const Piece*> macd = titled(pieces, "iMACD(_Symbol, PERIOD_CURRENT, 12, 26, 9, PRICE_CLOSE)");
  ASSERT_EQ(macd.size(), 1u);
  EXPECT_EQ(macd[0]->verdict, Verdict::different);
  EXPECT_TRUE(macd[0]->detail.starts_with("VELMAR builds MACD(12, 26) and MACD signal(12, 26, 9). MetaTrader starts"))
      << macd[0]->detail;
  // Two sells on one line are one piece over both.
  const std::vector<const Piece*> sells = titled(pieces, "Opens a sell");
  ASSERT_EQ(sells.size(), 1u);
  // The span has to be longer than the first sell statement alone, which shows that it reaches
  // into the second one.
  EXPECT_GT(sells[0]->end - sells[0]->start, std::string_view("trade.Sell(0.1);").size());
  // The code compares its arrays m and s; the title has to name the buffers copied into them, 0
  // for the main line and 1 for the signal.
  EXPECT_EQ(titled(pieces, "MACD(12, 26) > MACD signal(12, 26, 9)").size(), 1u);
}

TEST(TranslationFindingsTest, BuysLeftOutTimersAndMarketsAreNamed) {
  const std::vector<Piece> timer = pieces_of(R"(
int OnInit() { EventSetTimer(60); return INIT_SUCCEEDED; }
void OnTimer() {
  if (iClose("EURUSD", PERIOD_CURRENT, 1) > iOpen("EURUSD", PERIOD_CURRENT, 1)) trade.Buy(0.1, "EURUSD", 0, 0, 0);
}
)");
  const std::vector<const Piece*> runs = titled(timer, "Runs on a timer");
  ASSERT_EQ(runs.size(), 1u);
  // "void OnTimer()" is 14 characters long, whereas the call EventSetTimer(60) would be 17.
  EXPECT_EQ(runs[0]->end - runs[0]->start, 14u);
  const std::vector<const Piece*> market = titled(timer, "The code names its market: EURUSD");
  ASSERT_EQ(market.size(), 1u);
  EXPECT_EQ(market[0]->detail, "VELMAR runs the strategy on the data you choose in Engine. Choose EURUSD there.");
  EXPECT_EQ(market[0]->line, 4u);

  // Two buys with different fates: the first hangs on a candle price, the second on a total summed
  // in a loop. Just the second may be reported as left out, and the first one's condition must
  // still get its own piece.
  const std::vector<Piece> left_out = pieces_of(R"(
void OnTick() {
  if (iClose(_Symbol, PERIOD_CURRENT, 1) > 1.5) trade.Buy(0.1);
  for (int i = 0; i < 3; i++) total += i;
  if (total > 2) trade.Buy(0.1, _Symbol, 0, iLow(_Symbol, PERIOD_CURRENT, 1), 0);
}
)");
  const std::vector<const Piece*> buy = titled(left_out, "A buy VELMAR leaves out");
  ASSERT_EQ(buy.size(), 1u);
  EXPECT_EQ(buy[0]->verdict, Verdict::unsupported);
  EXPECT_TRUE(buy[0]->detail.starts_with("None of its conditions can be built from candles. On the way to it: "))
      << buy[0]->detail;
  EXPECT_EQ(titled(left_out, "close > 1.5").size(), 1u);
}

TEST(TranslationFindingsTest, StopsOfBuysLeftOutAndTheirLotsArePieces) {
  // The one buy here is left out, yet its stop and lot size must still be reported. Its last
  // argument, the take profit, is 0, which in MQL5 means none, so no piece may appear for it.
  const std::vector<Piece> pieces = pieces_of(R"(
void OnTick() {
  for (int i = 0; i < 3; i++) total += i;
  if (total > 2) trade.Buy(0.1, _Symbol, 0, iLow(_Symbol, PERIOD_CURRENT, 1), 0);
}
)");
  EXPECT_EQ(titled(pieces, "Stop loss set by the code").size(), 1u);
  EXPECT_TRUE(titled(pieces, "Take profit set by the code").empty());
  EXPECT_EQ(titled(pieces, "Lot size").size(), 1u);
}

}  // namespace
}  // namespace velmar::mql5
