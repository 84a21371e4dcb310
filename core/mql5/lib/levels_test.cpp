/*
 * Checks the level functions on symbolic values built by hand, with no MQL5 source parsed. The
 * small builders below make prices, sums and buy calls. The tests then cover the level that
 * several buys share, the ratio of target to risk, the outcome of trying to build a level, the
 * piece that reports it and the markets a value reads. Each test makes its own values and shares
 * no state with the others, so they can run in any order.
 */
#include "mql5/lib/levels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mql5/graph/testing/graph_fixture.hpp"
#include "mql5/value/value_algebra.hpp"

namespace velmar::mql5 {
namespace {

using testing::num;
using testing::price;
using testing::same_value;
using C = SymbolicCond;
using V = SymbolicValue;

V ask() { return price(PriceField::ask, 0); }
V low(std::int64_t shift) { return price(PriceField::low, shift); }
V plus(const V& a, const V& b) { return binary_value("+", a, b); }
V minus(const V& a, const V& b) { return binary_value("-", a, b); }
V times(const V& a, const V& b) { return binary_value("*", a, b); }
// The same candle low as low(1) but on a named market, so a test that swaps one for the other
// changes the market alone.
V on_market(std::string_view name) {
  return testing::S(testing::S::Price{TimeframeArg::chart(), SymbolArg::named(name), 1, PriceField::low});
}

// The stop's span is [at, at + 2) and the target's [at + 3, at + 5), so a span in a result tells
// which buy and which argument it came from. An argument left as nullopt stays unset in the call.
TradeCall buy_with(std::optional<V> stop, std::optional<V> target = std::nullopt, std::uint32_t at = 0) {
  TradeCall call;
  if (stop) call.stop = TradeArg{*stop, ByteSpan{at, at + 2}};
  if (target) call.target = TradeArg{*target, ByteSpan{at + 3, at + 5}};
  return call;
}

// LevelContext holds the registry by reference, so the registry must outlive each context made
// here.
LevelContext context(SymbolArg market = SymbolArg::chart()) {
  return LevelContext{testing::official_registry(), TimeframeArg::chart(), std::move(market)};
}

TEST(LevelsTest, KeptBuysShareALevelOrDiffer) {
  using Kind = CommonLevel::Kind;
  // The two stops are equal but sit at 10 and 20, which shows that the span is taken from the
  // first buy.
  const CommonLevel same = common_level({buy_with(low(1), {}, 10), buy_with(low(1), {}, 20)}, LevelSide::stop);
  EXPECT_EQ(same.kind, Kind::one);
  EXPECT_TRUE(same_value(same.value, low(1)));
  EXPECT_EQ(same.span, (ByteSpan{10, 12}));

  // Levels that differ still report a place, again the first buy's.
  const CommonLevel apart = common_level({buy_with(low(1), {}, 10), buy_with(low(2), {}, 20)}, LevelSide::stop);
  EXPECT_EQ(apart.kind, Kind::different);
  EXPECT_EQ(apart.span, (ByteSpan{10, 12}));

  // A stop of 0 is no stop; a buy without one beside a buy with one differs, at the one with it.
  const CommonLevel one_without =
      common_level({buy_with(num(0), {}, 10), buy_with(low(1), {}, 20)}, LevelSide::stop);
  // The buy at 10 has a stop of 0 and so counts as having none, which moves the span on to the buy
  // at 20.
  EXPECT_EQ(one_without.kind, Kind::different);
  EXPECT_EQ(one_without.span, (ByteSpan{20, 22}));

  // A default V() passed as the stop counts as no level, just like a missing argument, so buys
  // that all lack a stop agree on none.
  EXPECT_EQ(common_level({buy_with(V()), buy_with(std::nullopt)}, LevelSide::stop).kind, Kind::none);
  EXPECT_EQ(common_level({}, LevelSide::target).kind, Kind::none);
  EXPECT_EQ(common_level({buy_with(std::nullopt, low(1))}, LevelSide::target).kind, Kind::one);
}

TEST(LevelsTest, ATargetAFixedMultipleOfTheRiskAwayIsARatio) {
  struct Row {
    std::string name;
    V target;
    V stop;
    std::optional<double> ratio;
  };
  // With an entry at ask, the ratio is (target - ask) / (ask - stop). Fixed distances give 20 / 10
  // = 2. A stop 10 above the entry gives 30 / -10 = -3, refused because r must be positive. A
  // target 20 away with the stop at a candle's low gives 20 / (ask - low), which changes from
  // sample to sample. The row on low(1) would also give 20 / 10, but its base is a candle's price
  // and not the tick's.
  const std::vector<Row> rows = {
      {"twice the risk", plus(ask(), times(num(2), minus(ask(), low(1)))), low(1), 2.0},
      {"1.5 times on another low", plus(ask(), times(num(1.5), minus(ask(), low(1)))), low(2), std::nullopt},
      {"a stop above the entry", plus(ask(), num(30)), plus(ask(), num(10)), std::nullopt},
      {"a fixed distance to a candle's low", plus(ask(), num(20)), low(1), std::nullopt},
      {"fixed distances", plus(ask(), num(20)), minus(ask(), num(10)), 2.0},
      {"no price of the tick", plus(low(1), num(20)), minus(low(1), num(10)), std::nullopt},
      {"two prices of the tick", plus(ask(), num(20)), minus(price(PriceField::bid, 0), num(10)), std::nullopt},
      {"a function", binary_value("max", ask(), num(2)), low(1), std::nullopt},
  };
  for (const Row& row : rows) {
    const std::optional<double> ratio = find_risk_ratio(row.target, row.stop);
    // This must stop the test on a mismatch: the check below dereferences row.ratio knowing only
    // that ratio is set.
    ASSERT_EQ(ratio.has_value(), row.ratio.has_value()) << row.name;
    if (ratio) {
      EXPECT_NEAR(*ratio, *row.ratio, 1e-9) << row.name;
    }
  }
}

TEST(LevelsTest, ALevelIsBuiltFromCandlesOnTheMainMarket) {
  // The series is on the chart's market, the same as the context's, so the level is accepted with
  // nothing dropped.
  const LevelOutcome built = level_outcome(low(1), context());
  ASSERT_TRUE(std::holds_alternative<LevelOutcome::Level>(built.outcome));
  EXPECT_FALSE(std::get<LevelOutcome::Level>(built.outcome).number_branch);

  // The number branch of a choice is dropped.
  const V chosen = select_value(testing::p(4), num(0), low(1));
  // The choice is between 0 and low(1). What remains is low(1) by itself, without the condition,
  // and the flag records that a branch was lost.
  const LevelOutcome dropped = level_outcome(chosen, context());
  ASSERT_TRUE(std::holds_alternative<LevelOutcome::Level>(dropped.outcome));
  EXPECT_TRUE(same_value(std::get<LevelOutcome::Level>(dropped.outcome).value, low(1)));
  EXPECT_TRUE(std::get<LevelOutcome::Level>(dropped.outcome).number_branch);

  const LevelOutcome other = level_outcome(on_market("EURUSD"), context());
  EXPECT_EQ(std::get<FindingText>(other.outcome),
            finding_new("Another market", "This level reads EURUSD, besides the market the rest of the code reads. "
                                          "VELMAR runs one market per backtest."));
  // The value refused above is accepted once the context's market is EURUSD too: what counts is
  // the match between the two, not that the market is named.
  EXPECT_TRUE(std::holds_alternative<LevelOutcome::Level>(level_outcome(on_market("EURUSD"), context(SymbolArg::named("EURUSD"))).outcome));

  const LevelOutcome fixed = level_outcome(num(1.2), context());
  EXPECT_EQ(std::get<FindingText>(fixed.outcome).title, "A price written as a number");
  // A value that could not be worked out keeps its reason, and that reason picks the title of the
  // finding.
  const LevelOutcome unknown = level_outcome(V::unknown(ReasonKind::loop, "line 4"), context());
  EXPECT_EQ(std::get<FindingText>(unknown.outcome).title, "A value computed in a loop");
}

TEST(LevelsTest, ABuiltLevelIsOnePieceWithItsSentences) {
  // The text only has to be long enough for the spans used below, since PieceList drops a span
  // that starts past its source. Being plain spaces, it makes byte offsets and UTF-16 positions
  // equal.
  const std::string source(40, ' ');
  PieceList pieces(source);
  level_pieces(context(), pieces, ByteSpan{1, 3}, "Stop loss", low(1), false);
  level_pieces(context(), pieces, ByteSpan{5, 9}, "Take profit", minus(ask(), num(0.002)), true);
  level_pieces(context(), pieces, ByteSpan{11, 12}, "Stop loss", num(3), false);  // refused: no piece
  const std::vector<Piece> sorted = std::move(pieces).take_sorted();
  // Only two of the three calls leave a piece. They come back by start, so the stop at 1 is before
  // the target at 5.
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].title, "Stop loss at low");
  EXPECT_EQ(sorted[0].verdict, Verdict::exact);
  EXPECT_EQ(sorted[0].group, PieceGroup::risk);
  EXPECT_EQ(sorted[0].detail,
            "VELMAR reads the level at the close of the candle that signals and keeps it for the whole trade, as the "
            "code does once the order is placed.");
  EXPECT_EQ(sorted[1].title, "Take profit at price - 0.002");
  EXPECT_EQ(sorted[1].verdict, Verdict::different);
  // The target reads ask and had a number branch dropped, so the detail must give both reasons,
  // one straight after the other. Only this stretch of the text is compared.
  EXPECT_TRUE(sorted[1].detail.find(" The code reads it at the tick it buys. VELMAR reads it at the close of the "
                                    "candle that signals. Before the code first sets this level from candles") !=
              std::string::npos)
      << sorted[1].detail;
}

TEST(LevelsTest, MarketsAreDescribedAndFound) {
  EXPECT_EQ(describe_market(SymbolArg::chart()), "the chart's market");
  EXPECT_EQ(describe_market(SymbolArg::named("XAUUSD")), "XAUUSD");
  EXPECT_EQ(describe_market(SymbolArg::other()), "a market the code chooses");

  // Read in order, this meets EURUSD, then GBPUSD inside the condition, then the chart's market in
  // low(1). The last EURUSD is a repeat and adds nothing.
  const V both = testing::calc("+", on_market("EURUSD"), select_value(C(C::Compare{on_market("GBPUSD"), num(1), {}, ComparisonOp::gt}),
                                                        low(1), on_market("EURUSD")));
  std::vector<std::string> described;
  for (const SymbolArg& m : value_markets(both)) described.push_back(describe_market(m));
  EXPECT_EQ(described, (std::vector<std::string>{"EURUSD", "GBPUSD", "the chart's market"}));

  const std::vector<SymbolicSeries> first = {testing::series_in(on_market("EURUSD"))};
  const std::vector<SymbolicSeries> second = {testing::series_in(low(1))};
  // The first list holds only EURUSD, so the chart's series has to come from the second list.
  EXPECT_TRUE(first_series_on_market(first, second, SymbolArg::chart()).has_value());
  EXPECT_FALSE(first_series_on_market(first, second, SymbolArg::named("GBPUSD")).has_value());
}

}  // namespace
}  // namespace velmar::mql5
