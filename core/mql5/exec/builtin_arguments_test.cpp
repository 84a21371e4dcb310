/*
 * Checks the shared argument helpers and, beside them, the table of indicator functions and the
 * matching of indicator handles.
 */
#include "mql5/exec/builtin_arguments.hpp"

#include <gtest/gtest.h>

#include "mql5/exec/builtins.hpp"
#include "mql5/value/testing/value_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;

TEST(BuiltinArgumentsTest, ArgumentsCountsAndReasons) {
  const std::vector<V> args = {num(-2.5), close_at(1)};
  EXPECT_TRUE(same_value(arg_value(args, 1), close_at(1)));
  EXPECT_TRUE(arg_value(args, 2).is<V::Unset>());
  EXPECT_TRUE(same_value(unary_math("abs", args), num(2.5)));
  // An argument that is not a number stays symbolic, with the filler 0 visible as the second
  // operand.
  EXPECT_TRUE(same_value(unary_math("floor", {close_at(1)}), V::Calc("floor", close_at(1), num(0))));
  EXPECT_TRUE(is_negative_or_whole_array(num(-1)));
  EXPECT_TRUE(is_negative_or_whole_array(V::named_constant("WHOLE_ARRAY")));
  EXPECT_FALSE(is_negative_or_whole_array(num(0)));
  EXPECT_FALSE(is_negative_or_whole_array(V::named_constant("NULL")));
  EXPECT_TRUE(all_reasons_open_positions(UnknownReasons(ReasonKind::open_positions, "")));
  // An empty set of reasons must not pass, although each of its members would trivially be of the
  // right kind.
  EXPECT_FALSE(all_reasons_open_positions(UnknownReasons()));
  EXPECT_TRUE(same_value(ask_of_symbol(SymbolArg::named("EURUSD")),
                         S(S::Price{TimeframeArg::chart(), SymbolArg::named("EURUSD"), 0, PriceField::ask})));
}

TEST(IndicatorFunctionsTest, RowsHandlesAndMatches) {
  ASSERT_NE(find_indicator_function("iStochastic"), nullptr);
  EXPECT_EQ(find_indicator_function("iStochastic")->arguments, 5);
  // Comparing with the last row shows that the search reaches the end of the table.
  EXPECT_EQ(find_indicator_function("iBWMFI"), &INDICATOR_FUNCTIONS.back());
  EXPECT_EQ(find_indicator_function("iCustom"), nullptr);
  // iCustom makes a handle without having a row of its own, so the two lookups must be tested
  // separately.
  EXPECT_TRUE(makes_indicator_handle("iCustom"));
  EXPECT_FALSE(makes_indicator_handle("iClose"));

  IndicatorCall ma;
  ma.name = "iMA";
  ma.arguments = {num(14)};
  IndicatorCall other_symbol = ma;
  other_symbol.symbol = SymbolArg::named("EURUSD");
  IndicatorCall other_span = ma;
  other_span.span_start = 99;
  // Handle number 2 appears twice, for two different calls.
  const std::vector<std::pair<Shared<IndicatorCall>, std::int64_t>> handles = {
      {Shared(ma), 0}, {Shared(other_symbol), 1}, {Shared(other_span), 2}, {Shared(ma), 2}};
  // The different symbol excludes handle 1, while the different span does not exclude 2. Both
  // entries for 2 are returned, in list order and without removing the repeat.
  EXPECT_EQ(matching_handles(handles, ma), (std::vector<std::int64_t>{0, 2, 2}));
}

}  // namespace
}  // namespace velmar::mql5
