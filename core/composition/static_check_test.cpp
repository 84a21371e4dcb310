/*
 * Drives port unification and output inference with signatures alone, so no case needs a computed
 * value. The fixture supplies the official registry, a 48-candle hourly axis and a USD price
 * signature on it, and the tests vary one aspect of these at a time. Accepted cases are compared
 * as whole signatures. Rejected ones are compared as whole coded errors, so rewording a message or
 * moving its kind id breaks a test here.
 */
#include "composition/static_check.hpp"

#include <gtest/gtest.h>

#include "composition/definition_builders.hpp"
#include "composition/sample.hpp"
#include "composition/testing/graph_fixture.hpp"

namespace velmar::composition {
namespace {

using testing::test_axis;

// Expected bare from unify_port and behind a kind id from infer_output. It is a std::string so
// that a prefix literal can be joined to it with +.
const std::string kAlignmentMessage =
    "Symbol, venue, currency, timezone, calendar, session, interval and timestamps must match exactly. No implicit "
    "alignment is allowed.";

// The alignment is copied in, and the same_buffer checks below rely on such a copy still sharing
// the buffer of the original.
ValueSignature series_sig(Unit unit, const Alignment& alignment) { return {std::move(unit), alignment, Shape::series}; }

class StaticCheck : public ::testing::Test {
 protected:
  Registry registry = testing::official_registry();
  Alignment hourly = test_axis(48);
  // Reads hourly while the members are being initialised, so it must stay declared after it.
  ValueSignature usd = series_sig(Unit::price("USD"), hourly);

  // Hands back the Result unopened, so a test can compare it with a signature directly or ask for
  // its error.
  Result<ValueSignature> infer(std::string_view kind, SignatureMap inputs, ParamValues params = {}) {
    return infer_output(registry, kind, inputs, params);
  }
};

TEST_F(StaticCheck, UnifyPortRules) {
  // Same market and the same first 48 timestamps as hourly, so the count alone makes it differ.
  const Alignment longer = test_axis(49);
  const PortContract generic = variable_port("series", Shape::series);
  // The priced and exact ports start as copies of the generic one, which leaves the unit rule as
  // their single difference.
  PortContract priced = generic;
  priced.unit = UnitRule::price();
  PortContract exact = generic;
  exact.unit = UnitRule::exact(Unit::ratio());
  struct Case {
    const char* name;
    PortContract port;
    ValueSignature signature;
    // Empty means that the port must accept the signature.
    std::optional<CodedError> error;
  };
  // Each rejected signature breaks one rule and fits the others where it can: the windows case has
  // the bound unit and axis, so shape alone can fail. The signal case differs from the bound USD
  // too, yet must get the message about conditions, not the general one about units. The price
  // rule takes JPY although U is bound to USD, because that port does not name U.
  std::vector<Case> cases = {
      {"binds U and A", generic, usd, std::nullopt},
      {"windows to a series port",
       generic,
       {Unit::price("USD"), hourly, Shape::windows},
       CodedError::make("shape", "series requires Series, received Windows.")},
      {"signal to a unit variable", generic, series_sig(Unit::signal(), hourly),
       CodedError::make("unit", "Conditions are true/false values. Connect them to condition inputs.")},
      {"other currency under U", generic, series_sig(Unit::price("EUR"), hourly),
       CodedError::make("unit", "Numeric units or currencies do not unify.")},
      {"one timestamp more under A", generic, series_sig(Unit::price("USD"), longer),
       CodedError::make("time_alignment", kAlignmentMessage)},
      {"price rule", priced, series_sig(Unit::ratio(), hourly), CodedError::make("unit", "A price unit is required.")},
      {"price rule, any currency", priced, series_sig(Unit::price("JPY"), hourly), std::nullopt},
      {"exact rule", exact, usd, CodedError::make("unit", "Units differ. Use an explicit supported conversion.")},
      {"exact rule met", exact, series_sig(Unit::ratio(), hourly), std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case runs after the generic port has bound U to USD and A to the hourly axis.
    VariableBindings bindings;
    ASSERT_TRUE(unify_port(bindings, generic, usd));
    // The second call sees the variables bound by the first. In the first case it passes an equal
    // signature again, which must unify with the existing binding.
    auto result = unify_port(bindings, c.port, c.signature);
    if (c.error) {
      EXPECT_EQ(result.error(), *c.error) << c.name;
    } else {
      EXPECT_TRUE(result) << c.name;
    }
  }
  // Starts from empty bindings to look at what one call stores: the unit under U and, under A, the
  // very buffer of the input and not just equal timestamps.
  VariableBindings fresh;
  ASSERT_TRUE(unify_port(fresh, generic, usd));
  EXPECT_EQ(fresh.units.at("U"), Unit::price("USD"));
  EXPECT_TRUE(fresh.alignments.at("A").same_buffer(hourly));
}

TEST_F(StaticCheck, InfersThroughCompositeBodies) {
  // These three kinds keep the unit, axis and shape of their input, so the expected output is the
  // input signature itself.
  for (const char* kind : {"official.sma@1", "official.price_difference@1", "math.positive_part@1"}) {
    auto out = infer(kind, {{"series", usd}}).value();
    EXPECT_EQ(out, usd) << kind;
    // Stricter than the equality above: a body that rebuilt an equal axis would pass that check
    // and fail this one.
    EXPECT_TRUE(out.alignment.same_buffer(hourly)) << kind;
  }
  // The next three cases each change one thing: RSI turns a price into a ratio, the window kind
  // changes just the shape, and two price averages combine into a ratio.
  EXPECT_EQ(infer("official.rsi@1", {{"series", usd}}, {{"period", 14}}), series_sig(Unit::ratio(), hourly));
  EXPECT_EQ(infer("math.window@1", {{"series", usd}}), (ValueSignature{Unit::price("USD"), hourly, Shape::windows}));
  EXPECT_EQ(infer("math.rsi_from_averages@1", {{"gain", usd}, {"loss", usd}}), series_sig(Unit::ratio(), hourly));
}

TEST_F(StaticCheck, ErrorsCarryTheKindId) {
  const auto signal = series_sig(Unit::signal(), hourly);
  const auto eur = series_sig(Unit::price("EUR"), hourly);
  struct Case {
    const char* kind;
    SignatureMap inputs;
    ParamValues params;
    CodedError error;
  };
  // Prefixes differ by the source of the error. With one of two inputs given, the message is
  // general and carries the kind id. With two given but one misnamed, it is the bare name of the
  // absent port, `right`. An unknown kind also gets no prefix, as its message already holds the
  // id. The period of 0 lies just below the lowest allowed value, 1.
  std::vector<Case> cases = {
      {"official.rsi@1",
       {{"series", signal}},
       {},
       CodedError::make("unit", "official.rsi@1: Conditions are true/false values. Connect them to condition inputs.")},
      {"math.subtract@1",
       {{"left", usd}, {"right", eur}},
       {},
       CodedError::make("unit", "math.subtract@1: Numeric units or currencies do not unify.")},
      {"official.add@1",
       {{"left", usd}, {"right", series_sig(Unit::price("USD"), test_axis(47))}},
       {},
       CodedError::make("time_alignment", "official.add@1: " + kAlignmentMessage)},
      {"official.sma@1",
       {{"series", usd}},
       {{"period", 0}},
       CodedError::make("parameter", "official.sma@1: period must be between 1 and 100000, step 1.")},
      {"math.subtract@1",
       {{"left", usd}},
       {},
       CodedError::make("missing_input", "math.subtract@1: All declared inputs are required.")},
      {"math.subtract@1", {{"left", usd}, {"other", usd}}, {}, CodedError::make("missing_input", "right")},
      {"official.sma@2",
       {{"series", usd}},
       {},
       CodedError::make("unknown_definition", "Unknown pinned definition: official.sma@2")},
      {"official.back_to_run_timeframe@1",
       {{"series", usd}},
       {},
       CodedError::make("timeframe",
                        "official.back_to_run_timeframe@1: Back to run timeframe only works inside a strategy run.")},
      {"official.multiply@1",
       {{"left", usd}, {"right", usd}},
       {},
       CodedError::make("unit",
                        "official.multiply@1: A price times a price has no unit VELMAR can work with. Multiply a "
                        "price by a ratio, a plain number or a volume.")},
      {"official.divide@1",
       {{"left", usd}, {"right", eur}},
       {},
       CodedError::make("unit",
                        "official.divide@1: These prices are in different currencies. Their quotient has no unit "
                        "VELMAR can work with.")},
      // The plan of a change of timeframe passes its error on as is.
      {"official.to_timeframe@1",
       {{"series", usd}},
       {{"timeframe", "5m"}},
       CodedError::make("timeframe_finer", "To 5m cannot make data finer than its 1h input. Use a higher timeframe.")},
  };
  for (const Case& c : cases) EXPECT_EQ(infer(c.kind, c.inputs, c.params).error(), c.error) << c.kind;
}

TEST_F(StaticCheck, ArithmeticUnits) {
  const auto volume = series_sig(Unit::quantity(), hourly);
  // The volume stands on the left, so the price unit has to come from the right operand.
  EXPECT_EQ(infer("official.multiply@1", {{"left", volume}, {"right", usd}}), usd);
  // Equal currencies cancel to a ratio, while the USD by EUR case above is an error.
  EXPECT_EQ(infer("official.divide@1", {{"left", usd}, {"right", usd}}), series_sig(Unit::ratio(), hourly));
  EXPECT_EQ(infer("official.multiply_by@1", {{"series", usd}}, {{"factor", 1.5}}), usd);
  EXPECT_EQ(infer("official.add@1", {{"left", usd}, {"right", usd}}), usd);
}

TEST_F(StaticCheck, SourcesAndTimeframes) {
  Series beta = sample_price_series("SAMPLE:BETA").value();
  // A source has no inputs, so its axis must come from the sample data of the chosen instrument,
  // not from the hourly fixture axis.
  EXPECT_EQ(infer("official.price_series@1", {}, {{"instrument", "SAMPLE:BETA"}}),
            series_sig(Unit::price("USD"), beta.alignment));
  // No instrument is passed, so this also pins the default, SAMPLE:ALPHA.
  EXPECT_EQ(
      infer("official.candles@1", {}),
      (ValueSignature{Unit::price("USD"), sample_price_series("SAMPLE:ALPHA").value().alignment, Shape::candles}));
  auto candles = ValueSignature{Unit::price("USD"), hourly, Shape::candles};
  EXPECT_EQ(infer("official.candle_field@1", {{"candles", candles}}, {{"field", "close"}}), usd);

  // No timeframe is passed, so the default of one day applies. The 48 hourly candles cover 48 *
  // 3,600,000 = 172,800,000 ms, which is two days, opening at 0 and 86,400,000.
  auto daily = infer("official.to_timeframe@1", {{"series", usd}}).value();
  EXPECT_EQ(daily.unit, Unit::price("USD"));
  EXPECT_EQ(daily.alignment.market().interval_seconds, 86'400u);
  EXPECT_EQ(std::vector<std::int64_t>(daily.alignment.timestamps().begin(), daily.alignment.timestamps().end()),
            (std::vector<std::int64_t>{0, 86'400'000}));
}

TEST_F(StaticCheck, WorldSeriesTakesTheCandlesOfItsInput) {
  // The key `series` is used twice: as an input port it gives the axis, and as a parameter it
  // names the World series that gives the unit. The USD of the input does not reach the output.
  EXPECT_EQ(infer("official.world_series@1", {{"series", usd}}, {{"series", "ecb.EXR.D.JPY.EUR.SP00.A"}}),
            series_sig(Unit::measure("Yen per euro"), hourly));
  EXPECT_EQ(infer("official.world_series@1", {{"series", usd}}, {{"series", "treasury.par.10Y"}}).error(),
            CodedError::make("parameter", "official.world_series@1: Unsupported series: treasury.par.10Y"));
}

}  // namespace
}  // namespace velmar::composition
