/*
 * Runs small MQL5 programs and checks the symbolic copies left in their arrays, then evaluates
 * single expressions for direct candle reads. Two helpers look at a global after OnTick: copied_as
 * compares the complete copy, and unknown_source looks just at why its candles can't be known. The
 * cases cover copies by candle number and by time, the reading direction before and after a copy,
 * and the positions of extremes.
 */
#include "mql5/exec/builtin_series.hpp"

#include <gtest/gtest.h>

#include "mql5/exec/testing/builtin_fixture.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;

// The values expected when a call names no other timeframe or symbol: period 0 and PERIOD_CURRENT
// give the first, _Symbol and NULL the second.
const TimeframeArg chart = TimeframeArg::chart();
const SymbolArg here = SymbolArg::chart();
const ArrayCopy::Prices closes{chart, here, PriceField::close};

::testing::AssertionResult copied_as(const Program& p, std::string_view name, const ArrayCopy& expected) {
  // A null here means the global holds some other value, which is reported apart from a copy that
  // differs.
  const ArrayCopy* got = copy_in(p.global(name));
  if (got == nullptr) return ::testing::AssertionFailure() << name << " holds no copy";
  if (array_copy_eq(*got, expected)) return ::testing::AssertionSuccess();
  // In the failure text a count of -1 stands for an empty one, and the source is printed as the
  // index of its alternative.
  return ::testing::AssertionFailure() << name << ": count " << got->count.value_or(-1) << ", start " << got->start
                                       << ", as series " << got->as_series << ", source " << got->source.index();
}

::testing::AssertionResult unknown_source(const Program& p, std::string_view name,
                                          const std::vector<UnknownReason>& reasons) {
  const ArrayCopy* got = copy_in(p.global(name));
  if (got == nullptr) return ::testing::AssertionFailure() << name << " holds no copy";
  const auto* unknown = std::get_if<ArrayCopy::Unknown>(&got->source);
  if (unknown == nullptr) return ::testing::AssertionFailure() << name << " copies a known source";
  // Compares the reasons alone, so the count, start and direction of the copy are not checked
  // here.
  return has_reasons(unknown->reasons, reasons);
}

TEST(CopySeriesTest, TheFamilyCopiesItsFieldFromTheStartCandle) {
  // Each array gets one call, so a wrong field shows in one place. The arguments vary on purpose:
  // another symbol, a start from an input, a fractional count and a count that is no number.
  Program p(
      "double o[], h[], l[], c[], tv[], rv[], t[], sp[];\nMqlRates rates[];\ninput int From = 2;\n"
      "void OnTick() {\n"
      "  r = CopyOpen(_Symbol, PERIOD_H4, 1, 5, o);\n"
      "  CopyHigh(\"EURUSD\", 0, From, 5, h);\n"
      "  CopyLow(_Symbol, 0, 0, 2.9, l);\n"
      "  CopyClose(_Symbol, 0, 0, Bars(_Symbol, 0), c);\n"
      "  CopyTickVolume(_Symbol, 0, 0, 5, tv);\n"
      "  CopyRealVolume(_Symbol, 0, 0, 5, rv);\n"
      "  CopyRates(_Symbol, 0, 1, 3, rates);\n"
      "  CopyTime(_Symbol, 0, 0, 5, t);\n"
      "  CopySpread(_Symbol, 0, 0, 5, sp);\n"
      "}\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("r"), unknown_value(K::bookkeeping, "how many values were copied")));
  // PERIOD_H4 is expressed in minutes, 4 * 60 = 240.
  const ArrayCopy::Prices h4_opens{TimeframeArg::of_minutes(240), here, PriceField::open};
  EXPECT_TRUE(copied_as(p, "o", ArrayCopy{5, h4_opens, 1, false}));
  // The start of 2 comes from the default of the input From, so an input must reach the copy as a
  // number.
  EXPECT_TRUE(copied_as(p, "h", ArrayCopy{5, ArrayCopy::Prices{chart, SymbolArg::named("EURUSD"), PriceField::high}, 2, false}));
  EXPECT_TRUE(copied_as(p, "l", ArrayCopy{2, ArrayCopy::Prices{chart, here, PriceField::low}, 0, false}));
  // Bars() gives no number, so the count is empty while the closes stay known.
  EXPECT_TRUE(copied_as(p, "c", ArrayCopy{std::nullopt, closes, 0, false}));
  EXPECT_TRUE(copied_as(p, "tv", ArrayCopy{5, ArrayCopy::Prices{chart, here, PriceField::volume}, 0, false}));
  // Compared with the tick volume copy, because both functions are expected to give the same
  // field.
  EXPECT_TRUE(copied_as(p, "rv", *copy_in(p.global("tv"))));
  EXPECT_TRUE(copied_as(p, "rates", ArrayCopy{3, ArrayCopy::CandleRecords{chart, here}, 1, false}));
  EXPECT_TRUE(unknown_source(p, "t", {{K::once_per_candle, ""}}));
  EXPECT_TRUE(unknown_source(p, "sp", {{K::spread, ""}}));
}

TEST(CopySeriesTest, AStartThatIsNoCandleCountMakesTheCandlesUnknown) {
  // The same negative start goes through CopyClose and CopyBuffer. The last call names 7 as its
  // destination and must pass without writing.
  Program p(
      "double back[], later[], nothing[];\n"
      "void OnTick() { CopyClose(_Symbol, 0, -1, 5, back); CopyBuffer(h, 0, -1, 5, later);"
      " CopyClose(_Symbol, 0, undefined_start, 5, nothing); CopyClose(_Symbol, 0, 0, 5, 7); }\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(unknown_source(p, "later", {{K::untraced, "candles chosen at run time"}}));
  // The undefined name's own reason must survive instead of the general one about run time.
  EXPECT_TRUE(unknown_source(p, "nothing", {{K::untraced, "undefined_start"}}));
  const UnknownReasons run_time(K::untraced, "candles chosen at run time");
  // The requested 5 must be gone: with an unknown start the count is empty and the start is stored
  // as 0.
  EXPECT_TRUE(copied_as(p, "back", ArrayCopy{std::nullopt, ArrayCopy::Unknown{run_time}, 0, false}));
}

TEST(CopySeriesTest, ArraySetAsSeriesReadsTheSameBeforeOrAfterTheCopy) {
  // The arrays differ in the order of setting and copying: set first, set afterwards, set and then
  // cleared with a numeric 0, and set with the flag left out. The final call names no array and
  // must change nothing.
  Program p(
      "double before[], after[], off[], single[];\n"
      "void OnTick() {\n"
      "  ArraySetAsSeries(before, true);\n"
      "  CopyClose(_Symbol, 0, 0, 10, before);\n"
      "  CopyClose(_Symbol, 0, 0, 10, after);\n"
      "  r = ArraySetAsSeries(after, true);\n"
      "  ArraySetAsSeries(off, true);\n"
      "  ArraySetAsSeries(off, 0);\n"
      "  CopyClose(_Symbol, 0, 0, 10, off);\n"
      "  ArraySetAsSeries(single);\n"
      "  CopyClose(_Symbol, 0, 0, 10, single);\n"
      "  ArraySetAsSeries(5, true);\n"
      "}\n");
  (void)p.call("OnTick");
  EXPECT_TRUE(same_value(p.global("r"), unknown_value(K::bookkeeping, "an array setting")));
  // One expected value serves three arrays, which proves that neither the order nor a missing flag
  // alters the result.
  const ArrayCopy newest_first{10, closes, 0, true};
  EXPECT_TRUE(copied_as(p, "before", newest_first));
  EXPECT_TRUE(copied_as(p, "after", newest_first));
  EXPECT_TRUE(copied_as(p, "single", newest_first));
  EXPECT_TRUE(copied_as(p, "off", ArrayCopy{10, closes, 0, false}));
  EXPECT_TRUE(p.executor.state.as_series.contains("g:before"));
  // Turning the setting off removes the key instead of storing false under it.
  EXPECT_FALSE(p.executor.state.as_series.contains("g:off"));
}

TEST(CopySeriesTest, ALocalArrayAndAGlobalOfOneNameAreMarkedApart) {
  // Fill marks its local buf and returns before the global buf is filled, so a key made from the
  // name alone would turn the global copy round.
  Program p(
      "double buf[];\n"
      "void Fill() { double buf[]; ArraySetAsSeries(buf, true); }\n"
      "void OnTick() { Fill(); CopyClose(_Symbol, 0, 0, 3, buf); }\n");
  (void)p.call("OnTick");
  // The local's mark is still in the set after Fill has returned, under the number of its frame.
  EXPECT_TRUE(p.executor.state.as_series.contains("2:buf"));
  EXPECT_TRUE(copied_as(p, "buf", ArrayCopy{3, closes, 0, false}));
  EXPECT_EQ(place_key(Place::global("x")), "g:x");
  EXPECT_EQ(place_key(Place::local("rates[]", 12)), "12:rates[]");
}

TEST(CopySeriesTest, CopiesBetweenTwoTimesOfDay) {
  // The start and stop are built through MqlDateTime so that they are plain times of day. The
  // first copy forms a window; each of the others breaks one of its conditions.
  Program p(
      "MqlDateTime from, to;\ndouble highs[], rates_between[], from_now[], utc_mixed[];\nMqlRates rr[];\n"
      "void OnTick() {\n"
      "  TimeToStruct(TimeCurrent(), from);\n"
      "  from.hour = 8; from.min = 0; from.sec = 0;\n"
      "  TimeToStruct(TimeCurrent(), to);\n"
      "  to.hour = 10; to.min = 30; to.sec = 0;\n"
      "  datetime start = StructToTime(from);\n"
      "  datetime stop = StructToTime(to);\n"
      "  CopyHigh(_Symbol, PERIOD_M5, start, stop, highs);\n"
      "  CopyRates(_Symbol, PERIOD_M5, start, stop, rr);\n"
      "  CopyLow(_Symbol, PERIOD_M5, start, TimeCurrent(), from_now);\n"
      "  CopyLow(_Symbol, PERIOD_M5, 0, stop, rates_between);\n"
      "  CopyLow(_Symbol, PERIOD_M5, start, TimeGMT(), utc_mixed);\n"
      "}\n");
  (void)p.call("OnTick");
  // 8 * 3600 = 28800 and 10 * 3600 + 1800 = 37800 seconds after midnight, both with the UTC flag
  // off.
  const ArrayCopy::WindowOfTime morning{TimeframeArg::of_minutes(5), here, 8 * 3600, 10 * 3600 + 1800, false,
                                        PriceField::high};
  EXPECT_TRUE(copied_as(p, "highs", ArrayCopy{std::nullopt, morning, 0, false}));
  // Each has its own cause: rr takes whole records, from_now stops at the current time,
  // rates_between starts at a plain 0, and utc_mixed stops at TimeGMT(). All four must give the
  // same reason.
  for (const char* name : {"rr", "from_now", "rates_between", "utc_mixed"}) {
    EXPECT_TRUE(unknown_source(p, name, {{K::date_or_clock, "candles between two times"}})) << name;
  }
}

TEST(ArrayExtremeTest, OnlyAWholeCopiedArrayHasThePositionOfItsExtreme) {
  // The copy starts at candle 1, which is no obstacle: whole refers to positions in the array, not
  // to candles on the chart.
  Program p(
      "double highs[], plain[];\nint whole, all, part, minimum, not_copied;\n"
      "void OnTick() {\n"
      "  CopyHigh(_Symbol, 0, 1, 10, highs);\n"
      "  whole = ArrayMaximum(highs);\n"
      "  all = ArrayMaximum(highs, 0, WHOLE_ARRAY);\n"
      "  part = ArrayMaximum(highs, 1, 5);\n"
      "  minimum = ArrayMinimum(highs, 0, -1);\n"
      "  not_copied = ArrayMaximum(plain);\n"
      "}\n");
  (void)p.call("OnTick");
  // The shared copy is taken out of the value so that the expected positions can refer to the same
  // one.
  const Shared<ArrayCopy> highs = p.global("highs").as<V::CopiedArray>()->copy;
  EXPECT_TRUE(same_value(p.global("whole"), V::ArrayPosition{highs, true}));
  EXPECT_TRUE(same_value(p.global("all"), V::ArrayPosition{highs, true}));
  EXPECT_TRUE(same_value(p.global("minimum"), V::ArrayPosition{highs, false}));
  // The same reason is expected for a range inside the array and for an array that was not filled
  // by a copy.
  const V in_part = unknown_value(K::untraced, "the position of an extreme in part of an array");
  EXPECT_TRUE(same_value(p.global("part"), in_part));
  EXPECT_TRUE(same_value(p.global("not_copied"), in_part));
}

TEST(CandleReadTest, PricesOfOneCandleAndPositionsOfExtremes) {
  // PERIOD_H1 is 60 minutes, and the shift of 2 is the candle's distance back.
  const S::Price eurusd_open{TimeframeArg::of_minutes(60), SymbolArg::named("EURUSD"), 2, PriceField::open};
  const V run_time_settings = unknown_value(K::untraced, "iHighest with settings chosen at run time");
  // Fractions are cut, so a shift of 3.5 reads candle 3 and a count of 5.5 spans 5. The refused
  // iHighest calls each break one rule: an unlisted type, a bare number as type, a count of 0, a
  // negative start and a missing start.
  const ExprCase cases[] = {
      {"iOpen(\"EURUSD\", PERIOD_H1, 2)", S(eurusd_open)},
      {"iClose(NULL, 0, 1)", close_at(1)},
      {"iHigh(_Symbol, PERIOD_CURRENT, 0)", price(PriceField::high, 0)},
      {"iLow(_Symbol, 0, 3.5)", price(PriceField::low, 3)},
      {"iVolume(_Symbol, 0, 1)", price(PriceField::volume, 1)},
      {"iTickVolume(_Symbol, 0, 1)", price(PriceField::volume, 1)},
      {"iRealVolume(_Symbol, 0, 1)", price(PriceField::volume, 1)},
      {"iClose(_Symbol, 0, -1)", unknown_value(K::untraced, "a candle chosen at run time")},
      {"iHighest(_Symbol, 0, MODE_HIGH, 20, 1)", V::ExtremePosition{chart, here, 20, 1, true, PriceField::high}},
      {"iLowest(_Symbol, PERIOD_D1, MODE_CLOSE, 5.5, 0)",
       V::ExtremePosition{TimeframeArg::of_minutes(1440), here, 5, 0, false, PriceField::close}},
      {"iHighest(_Symbol, 0, MODE_VOLUME, 20, 1)", run_time_settings},
      {"iHighest(_Symbol, 0, 2, 20, 1)", run_time_settings},
      {"iHighest(_Symbol, 0, MODE_HIGH, 0, 1)", run_time_settings},
      {"iHighest(_Symbol, 0, MODE_HIGH, 20, -1)", run_time_settings},
      {"iHighest(_Symbol, 0, MODE_HIGH, 20)", run_time_settings},
      {"iBars(_Symbol, 0)", unknown_value(K::once_per_candle)},
      {"iTime(_Symbol, 0, 1)", unknown_value(K::once_per_candle)},
      {"iBarShift(_Symbol, 0, TimeCurrent())", unknown_value(K::date_or_clock)},
      {"SeriesInfoDouble(_Symbol, 0, 1)", unknown_value(K::bookkeeping, "a MetaTrader status")},
  };
  expect_values(cases);
  // The high at the position iHighest finds is the highest high.
  EXPECT_TRUE(same_value(value_of("iHigh(_Symbol, 0, iHighest(_Symbol, 0, MODE_HIGH, 20, 1))"),
                         S(S::Extreme{chart, here, 20, 1, true, PriceField::high})));
}

}  // namespace
}  // namespace velmar::mql5
