/*
 * Checks how the end-of-tick values of kept variables turn into series over candles or into plain
 * reasons. Most tests feed name and value pairs through Classified, which registers the names as
 * kept, runs the classification on an executor of its own and leaves the tables to be compared.
 * Labels of made-up comparisons are not in those tables: they are read back from the value
 * registry of the thread that ran the classification. The last two tests call is_flag_value and
 * label_number directly.
 */
#include "mql5/exec/kept_classification.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mql5/exec/testing/exec_fixture.hpp"
#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/value_algebra.hpp"
#include "mql5/value/value_registry.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;
using K = ReasonKind;
using Op = ComparisonOp;

// The classification of these end-of-tick values on an executor of its own.
struct Classified {
  explicit Classified(std::vector<KeptEndValue> input) : program("") {
    // Runs before the classification because the next line moves input away. The set takes each
    // name as kept_base_name returns it, while the values and reasons are looked up under the name
    // as given.
    for (const auto& [name, value] : input) program.executor.kept.variables.insert(std::string(kept_base_name(name)));
    classify_kept_variables(program.executor, std::move(input));
  }
  [[nodiscard]] const KeptTables& kept() const { return program.executor.kept; }
  // "(rebuilt)" means no more than that no reason is stored, so a name that was never classified
  // gives it too.
  [[nodiscard]] std::string reason(const std::string& name) const {
    const auto found = kept().reasons.find(name);
    return found != kept().reasons.end() ? found->second : "(rebuilt)";
  }
  // A missing value fails with the stored reason in the message, which tells more than a failed
  // comparison would.
  [[nodiscard]] ::testing::AssertionResult rebuilt(const std::string& name, const V& expected) const {
    const auto found = kept().values.find(name);
    if (found == kept().values.end()) return ::testing::AssertionFailure() << name << ": " << reason(name);
    return same_value(found->second, expected);
  }
  Program program;
};

V since(const C& cond) { return S(S::CandlesSince{Shared(cond), 1}); }
// The trailing 1 is the candle the series is read at. The same series one candle further back has
// 2 there, as in the end form of "level" below.
V when(const C& cond, const V& value, std::string_view name) {
  return S(S::ValueWhen{Shared(cond), Shared(value), shared_text(name), 1});
}
// The label and polarity the registry holds for a made-up comparison.
std::string label_of(const C& cond) {
  const auto* c = cond.as<C::Compare>();
  // A made-up comparison has an empty span that starts at -2 or below. That start, together with
  // the operator, is its key in the registry, so the same span with another operator is a
  // different lookup.
  if (c == nullptr || c->span.start != c->span.end || c->span.start > -2) return "(not made up)";
  return value_registry_lookup(value_registry_access(), c->span.start, c->op).value_or("(not registered)");
}

TEST(ClassifyKeptVariablesTest, ReasonsInTheOrderTheStepsGiveThem) {
  const C up = p(1);
  const C down = p(2);
  const V close = close_at(1);
  const C new_candle = unknown_cond(7, K::once_per_candle);  // taken as true, and so is its negation
  struct Case {
    const char* what;
    V value;
    const char* reason;
  };
  // The reason depends on the shape of the value as well as on its source. The account set
  // directly gives "it follows the account", an account condition that only turns v on gives the
  // on or off reason, and a balance kept under a condition gives the one about a time or value.
  // Likewise a total added to under a condition is reported as a total, not as a conditional
  // assignment.
  const Case cases[] = {
      {"set from a position count", unknown_value(K::open_positions, "PositionsTotal"),
       "it follows the code's own trades or positions"},
      {"set from a position's type", unknown_value(K::position_choice), "it follows the code's own trades or positions"},
      {"set from the balance", unknown_value(K::account, "ACCOUNT_BALANCE"), "it follows the account"},
      {"set to the current time", now(), "it is set from a value VELMAR cannot follow"},
      {"set from a file", unknown_value(K::file_or_web), "it is set from a value VELMAR cannot follow"},
      {"turned on by the account", choice(unknown_cond(3, K::account), V::boolean(true), kept("v")),
       "it is turned on or off by conditions VELMAR cannot follow"},
      {"toggled", V::condition(cmp(Op::eq, kept("v"), num(0), 4)), "it turns on and off in a way VELMAR cannot follow"},
      {"a count", V::Calc("+", kept("v"), num(1)), "it is a running count or total"},
      {"a total", choice(up, V::Calc("+", kept("v"), close), kept("v")), "it is a running count or total"},
      {"set under a test of itself", choice(cmp(Op::gt, kept("v"), num(3), 5), close, kept("v")),
       "it is set under a condition on its own value"},
      {"set under an unknown", choice(unknown_cond(6), close, kept("v")), "it is set by conditions VELMAR cannot follow"},
      {"a time kept under a condition", choice(up, now(), kept("v")), "it keeps a time or a value VELMAR cannot follow"},
      {"the balance kept under a condition", choice(up, unknown_value(K::account), kept("v")),
       "it keeps a time or a value VELMAR cannot follow"},
      {"a condition kept under a condition", choice(up, V::condition(down), choice(down, close, kept("v"))),
       "it keeps a time or a value VELMAR cannot follow"},
      {"set on a new candle or not", choice(new_candle, num(5), choice(up, close, kept("v"))),
       "it is set in places VELMAR cannot tell apart"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh executor, so the shared name "v" carries nothing over. A reason also
    // rules out a value and an end form, hence the three checks.
    const Classified result({{"v", c.value}});
    EXPECT_EQ(result.reason("v"), c.reason) << c.what;
    EXPECT_FALSE(result.kept().values.contains("v")) << c.what;
    EXPECT_FALSE(result.kept().end_forms.contains("v")) << c.what;
  }
}

TEST(ClassifyKeptVariablesTest, ValuesWithoutMemoryAndValuesKeptInStep) {
  const C up = p(1);
  const V close = close_at(1);
  // "follows" takes close when it differs from it and keeps itself when it is equal, so it ends as
  // close either way and needs no series. "five" is only ever set to 5, which drops its condition
  // too, while "still" is just its own old value.
  const Classified result({
      {"price", close},
      {"follows", choice(cmp(Op::ne, kept("follows"), close, 3), close, kept("follows"))},
      {"follows_back", choice(cmp(Op::ne, close, kept("follows_back"), 4), close, kept("follows_back"))},
      {"level", choice(up, close, kept("level"))},
      {"five", choice(up, num(5), kept("five"))},
      {"still", kept("still")},
  });
  EXPECT_TRUE(result.rebuilt("price", close));
  EXPECT_TRUE(result.rebuilt("follows", close)) << "not a value-when series";
  EXPECT_TRUE(result.rebuilt("follows_back", close));
  EXPECT_TRUE(result.rebuilt("level", when(up, close, "level")));
  EXPECT_TRUE(result.rebuilt("five", num(5)));
  EXPECT_TRUE(result.rebuilt("still", V::boolean(false))) << "never turned on";
  // The end form puts the variable's rebuilt value one candle back in place of its start value.
  EXPECT_TRUE(same_value(result.kept().end_forms.at("level"), choice(up, close, S(S::ValueWhen{Shared(up), Shared(close), shared_text("level"), 2}))))
      << text_of(result.kept().end_forms.at("level"));
  EXPECT_TRUE(result.kept().reasons.empty());
}

TEST(ClassifyKeptVariablesTest, FlagsOnWhenTheirTurnOnHeldLast) {
  const C buy = p(1);
  const C sell = p(2);
  // "on" can be turned on and off, "armed" only on and "never" only off. These are the three
  // shapes a flag can end up in: a comparison of two counts, a test of one count, or plain false.
  const Classified result({
      {"on", choice(buy, V::boolean(true), choice(sell, V::boolean(false), kept("on")))},
      {"armed", choice(buy, num(1), kept("armed"))},
      {"never", choice(buy, V::boolean(false), kept("never"))},
  });
  const V& on = result.kept().values.at("on");
  ASSERT_TRUE(on.is<V::Condition>()) << text_of(on);
  const C& on_cond = *on.as<V::Condition>()->cond;
  const auto* recency = on_cond.as<C::Compare>();
  ASSERT_NE(recency, nullptr) << text_of(on_cond);
  // Fewer candles since the turn-on than since the turn-off means on: with buy 2 candles ago and
  // sell 5 candles ago, 2 < 5 holds. The turn-off side includes "not buy" because the choice tests
  // buy first, so a candle where both hold turns the flag on.
  EXPECT_EQ(recency->op, Op::lt);
  EXPECT_TRUE(same_value(recency->left, since(buy)));
  EXPECT_TRUE(same_value(recency->right, since(combine_conditions({negate_condition(buy), sell}, ListKind::and_))))
      << "turned off by sell without buy";
  EXPECT_EQ(label_of(on_cond), "on");

  const V& armed = result.kept().values.at("armed");
  ASSERT_TRUE(armed.is<V::Condition>()) << text_of(armed);
  const C& armed_cond = *armed.as<V::Condition>()->cond;
  // Nothing turns "armed" off, so it is on once buy has held, which is a count of at least 0. The
  // span is taken from the result because it is made up during classification and cannot be known
  // here.
  EXPECT_TRUE(same_cond(armed_cond, C::Compare{since(buy), num(0), armed_cond.as<C::Compare>()->span, Op::ge}));
  EXPECT_EQ(label_of(armed_cond), "armed");

  EXPECT_TRUE(result.rebuilt("never", V::boolean(false)));
}

TEST(ClassifyKeptVariablesTest, TheAssignmentThatHeldLastWins) {
  const C first = p(1);
  const C second = p(2);
  // The second assignment is reached only where the first condition fails, so its recency must be
  // counted without the candles where both hold.
  const C only_second = combine_conditions({negate_condition(first), second}, ListKind::and_);
  const V close = close_at(1);
  struct Case {
    V first_value;
    const char* label;
  };
  // The label names the value when it is a fixed number and says "from candles" when it is a
  // series. The 0.25 case covers a number that is not whole.
  for (const Case& c : {Case{num(5), "v was last set to 5"}, Case{close, "v was last set from candles"},
                        Case{num(0.25), "v was last set to 0.25"}}) {
    const Classified result({{"v", choice(first, c.first_value, choice(second, close_at(3), kept("v")))}});
    const V& v = result.kept().values.at("v");
    const auto* pick = v.as<V::Select>();
    ASSERT_NE(pick, nullptr) << text_of(v);
    // The expected value comes from value_when rather than the local helper, since this branch is
    // a fixed number in two of the cases and a series in the other.
    EXPECT_TRUE(same_value(*pick->then_value, value_when(first, c.first_value, shared_text("v"))));
    EXPECT_TRUE(same_value(*pick->else_value, when(only_second, close_at(3), "v"))) << "the last case";
    const auto* recency = pick->cond->as<C::Compare>();
    ASSERT_NE(recency, nullptr) << text_of(*pick->cond);
    // The two counts decide which assignment is the latest: with the first condition 1 candle ago
    // and the second alone 4 candles ago, v still holds the first value.
    EXPECT_TRUE(same_value(recency->left, since(first)));
    EXPECT_TRUE(same_value(recency->right, since(only_second)));
    EXPECT_EQ(label_of(*pick->cond), c.label);
  }
}

TEST(ClassifyKeptVariablesTest, AtMostFourPlacesThatNeverMeet) {
  // Set to i under the i-th of `places` exclusive conditions on candles.
  const auto set_in = [](int places) {
    V value = kept("v");
    // Counting down wraps the later places first, so p(1) ends up outermost. For two places this
    // gives p(1) ? 1 : (p(2) ? 2 : v).
    for (int i = places; i >= 1; --i) value = choice(p(i), num(i), value);
    return value;
  };
  const Classified four({{"v", set_in(4)}});
  ASSERT_TRUE(four.kept().values.contains("v")) << four.reason("v");
  const V& v = four.kept().values.at("v");
  std::vector<double> picked;
  // Each leaf must be a number here, as the cast is not checked. Finding 1 to 4 in order shows
  // that no assignment was lost or moved, and the next check shows that a fifth place is refused.
  for (const ValueCase& c : value_cases(v)) picked.push_back(c.value.as<V::Number>()->value);
  EXPECT_EQ(picked, (std::vector<double>{1, 2, 3, 4})) << text_of(v);
  EXPECT_EQ(Classified({{"v", set_in(5)}}).reason("v"), "it is set in too many places");
  // Equal values set in two places join into one assignment.
  EXPECT_TRUE(Classified({{"v", choice(p(1), num(7), choice(p(2), num(7), kept("v")))}})
                  .rebuilt("v", num(7)));
}

TEST(ClassifyKeptVariablesTest, VariablesReadingOtherKeptVariables) {
  const V close = close_at(1);
  // "p" and "q" read each other, and "r" gets the same reason although it only reads one of them.
  // "missing[]" and "trades" are not in the input and have no value in the tables, so their
  // readers fail by name.
  std::vector<KeptEndValue> input = {
      {"b", V::Calc("*", kept("a"), num(2))},  // waits for a, later in byte order
      {"a", close},
      {"x", V::Calc("*", kept("a2"), num(2))},  // a2 comes first: no wait
      {"a2", close},
      {"avg", V::Calc("/", kept("total"), num(2))},
      {"total", V::Calc("+", kept("total"), close)},
      {"p", kept("q")},
      {"q", kept("p")},
      {"r", V::Calc("+", kept("p"), num(1))},
      {"levels[]", V::Calc("+", kept("missing[]"), num(1))},
      {"day", V::Calc("+", kept("trades"), num(1))},
  };
  // Passed as a copy, because input is reversed and classified again below.
  const Classified result(input);
  // A read of "a" answers what it held one candle earlier, so its close_at(1) arrives in "b" as
  // close_at(2).
  EXPECT_TRUE(result.rebuilt("b", V::Calc("*", close_at(2), num(2))));
  EXPECT_TRUE(result.rebuilt("x", V::Calc("*", close_at(2), num(2))));
  EXPECT_EQ(result.reason("avg"), "it depends on total, which VELMAR could not rebuild");
  EXPECT_EQ(result.reason("total"), "it is a running count or total");
  for (const char* name : {"p", "q", "r"}) {
    EXPECT_EQ(result.reason(name), "it depends on other values kept between ticks in a circle") << name;
  }
  EXPECT_EQ(result.reason("levels[]"), "it depends on missing, which VELMAR could not rebuild");
  EXPECT_EQ(result.reason("day"), "it depends on trades, which VELMAR could not rebuild");
  // The order of the input does not matter.
  std::ranges::reverse(input);
  const Classified reversed(input);
  EXPECT_EQ(reversed.kept().reasons, result.kept().reasons);
  // With equal sizes, walking the names of one result is enough to show that both hold the same
  // ones.
  ASSERT_EQ(reversed.kept().values.size(), result.kept().values.size());
  for (const auto& [name, value] : result.kept().values) EXPECT_TRUE(reversed.rebuilt(name, value)) << name;
}

TEST(ClassifyKeptVariablesTest, CountersOfTheDaysEntriesStandAsTheirCount) {
  Program program("");
  KeptTables& kept_tables = program.executor.kept;
  kept_tables.variables = {"trades", "room"};
  // The count is put in the table before classification and is not part of the input, which
  // Classified has no way to do. Without it "room" would fail as "day" does above. The count also
  // keeps its 1 when read, unlike a close, which moves one candle back.
  kept_tables.values.insert_or_assign("trades", S(S::EntriesToday{1}));
  classify_kept_variables(program.executor, {{"room", V::Calc("-", num(3), kept("trades"))}});
  EXPECT_TRUE(same_value(kept_tables.values.at("room"), V::Calc("-", num(3), S(S::EntriesToday{1}))));
}

TEST(ClassifyKeptVariablesTest, ElementNamesAreShownWithoutBrackets) {
  // The tables keep the brackets in their keys, and only the label and the name inside the series
  // drop them. "rows[][]" checks that one element name can read another.
  const Classified result({{"levels[]", choice(p(1), num(2), choice(p(2), close_at(1), kept("levels[]")))},
                           {"rows[][]", kept("levels[]")}});
  const auto* pick = result.kept().values.at("levels[]").as<V::Select>();
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(label_of(*pick->cond), "levels was last set to 2");
  EXPECT_EQ(*pick->else_value->series_as<S::ValueWhen>()->name, "levels");
  EXPECT_EQ(result.reason("rows[][]"), "(rebuilt)") << "levels[] was rebuilt first";
}

TEST(ClassifyKeptVariablesTest, AnEmptyInputTouchesNothing) {
  // The registry belongs to the thread and may already hold entries of earlier tests, so the check
  // compares before and after instead of expecting zero. Creating the empty program lies in
  // between and must not add entries either.
  const std::uint64_t slot = value_registry_slot();
  const std::size_t entries = value_registry_access().entries.size();
  const Classified result({});
  EXPECT_TRUE(result.kept().values.empty());
  EXPECT_TRUE(result.kept().reasons.empty());
  EXPECT_EQ(value_registry_slot(), slot);
  EXPECT_EQ(value_registry_access().entries.size(), entries);
}

TEST(IsFlagValueTest, ZeroOneTrueFalseConditionsAndItself) {
  // The last value nests two choices, since every possible result has to pass, not just the outer
  // one.
  const V yes[] = {num(0), num(1), V::boolean(true), V::condition(p(1)), kept("on"),
                   choice(p(1), num(1), choice(p(2), V::boolean(false), kept("on")))};
  for (const V& v : yes) EXPECT_TRUE(is_flag_value(v, "on")) << text_of(v);
  // One bad result is enough to refuse: the choice between 1 and 0.5 fails on 0.5 alone. A kept
  // variable passes only under the name asked about, so "other" fails for "on".
  const V no[] = {num(2), close_at(1), kept("other"), choice(p(1), num(1), num(0.5)), V::text("x"), now()};
  for (const V& v : no) EXPECT_FALSE(is_flag_value(v, "on")) << text_of(v);
}

TEST(LabelNumberTest, WholeNumbersAsIntegersOthersShortest) {
  // Covers the edges of the integer form: negative zero loses its sign, and 1e20 stops at the
  // largest 64-bit integer. Small fractions such as 1e-7 are written out without an exponent.
  const std::pair<double, const char*> cases[] = {
      {5, "5"},
      {-3, "-3"},
      {-0.0, "0"},
      {1e15, "1000000000000000"},
      {1e20, "9223372036854775807"},
      {-1e20, "-9223372036854775808"},
      {0.25, "0.25"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e-7, "0.0000001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(label_number(value), text) << value;
  // Infinity is not pulled to the 64-bit limit as 1e20 is.
  EXPECT_EQ(label_number(std::numeric_limits<double>::infinity()), "inf");
}

}  // namespace
}  // namespace velmar::mql5
