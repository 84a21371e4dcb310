/*
 * Runs resolve_params on small spec lists and compares values, JSON text and error messages. The
 * cases cover grid tolerance, float storage, choices, unknown keys, defaults and which failure
 * wins when several apply. The tests share no state and can run in any order.
 */
#include "composition/resolve_params.hpp"

#include <gtest/gtest.h>

#include "composition/definition_builders.hpp"

namespace velmar::composition {
namespace {

using nlohmann::json;

ParamSpec number(std::string id, double def, double min, double max, double step) {
  return ParamSpec{std::move(id), "N", NumberParam{def, min, max, step}};
}

ParamSpec field_choice() {
  return ParamSpec{"field", "Field", ChoiceParam{"close", same_label_choices({"open", "close"})}};
}

// One table drives passes and failures alike. 0.3 lies two steps of 0.1 above the minimum 0.1,
// although the division gives slightly less than 2, whereas 0.35 is 2.5 steps away and fails.
// Infinity counts as a JSON number, so it fails on the range and not on the type.
TEST(ResolveParams, NumbersOnTheGrid) {
  const std::string period_error = "period must be between 1 and 100000, step 1.";
  const std::string tenth_error = "x must be between 0.1 and 10, step 0.1.";
  const std::string level_error = "level must be between -1000000 and 1000000, step 0.000001.";
  struct Case {
    ParamSpec spec;
    json given;
    std::string error;  // empty: passes
  };
  std::vector<Case> cases = {
      {period_param_spec(), 14, ""},
      {period_param_spec(), 14.5, period_error},
      {period_param_spec(), 0, period_error},
      {period_param_spec(), 100'001, period_error},
      {period_param_spec(), std::numeric_limits<double>::infinity(), period_error},
      {period_param_spec(), "14", "period requires a finite number."},
      {number("x", 1, 0.1, 10, 0.1), 0.3, ""},
      {number("x", 1, 0.1, 10, 0.1), 0.35, tenth_error},
      {level_param_spec(), 0.000001 * 0.0001, ""},
      {level_param_spec(), 0.000001 * 0.0001 + 0.5, ""},
      {level_param_spec(), 0.0000005, level_error},
      {level_param_spec(), 0.0000015, level_error},
  };
  for (const auto& c : cases) {
    auto r = resolve_params({c.spec}, {{c.spec.id, c.given}});
    if (c.error.empty()) {
      // Fatal, because the lines below read the value out of r; r.error() is evaluated only when
      // the assert fails.
      ASSERT_TRUE(r) << c.given << ": " << r.error();
      EXPECT_TRUE(r->at(c.spec.id).is_number_float()) << c.given;
      EXPECT_EQ(r->at(c.spec.id).get<double>(), c.given.get<double>());
    } else {
      ASSERT_FALSE(r) << c.given;
      EXPECT_EQ(r.error(), CodedError::make("parameter", c.error)) << c.given;
    }
  }
}

TEST(ResolveParams, ValueKeptAsGivenAndHeldAsFloat) {
  auto r = resolve_params({period_param_spec()}, {{"period", 14}}).value();
  // The text reveals the stored type: an integer would print as 14.
  EXPECT_EQ(json(r).dump(), R"({"period":14.0})");
  // 0.0001 of a step off the level grid passes and is not moved onto it.
  double off = 0.25 + 0.000001 * 0.0001;
  EXPECT_EQ(resolve_params({level_param_spec()}, {{"level", off}}).value().at("level").get<double>(), off);
}

TEST(ResolveParams, Choices) {
  EXPECT_EQ(resolve_params({field_choice()}, {{"field", "open"}}).value().at("field"), "open");
  EXPECT_EQ(resolve_params({field_choice()}, {{"field", 3}}).error().message, "field requires a supported choice.");
  EXPECT_EQ(resolve_params({field_choice()}, {{"field", "high"}}).error().message, "Unsupported field: high");
}

TEST(ResolveParams, UnknownKeysAndDefaults) {
  std::vector<ParamSpec> specs = {period_param_spec(), field_choice()};
  // Two undeclared keys and a bad value compete. alpha wins over zeta by key order, and over
  // period because the keys are checked before any value.
  auto unknown = resolve_params(specs, {{"zeta", 1}, {"alpha", 1}, {"period", "bad"}});
  EXPECT_EQ(unknown.error(), CodedError::make("parameter", "Unknown parameter: alpha"));
  EXPECT_EQ(resolve_params({}, {{"period", 3}}).error().message, "Unknown parameter: period");
  EXPECT_EQ(json(resolve_params(specs, {}).value()).dump(), R"({"field":"close","period":3.0})");
  EXPECT_TRUE(resolve_params({}, {}).value().empty());
  // Declaration order decides which failure comes first.
  auto first = resolve_params({number("b", 0, 1, 2, 1), number("a", 0, 1, 2, 1)}, {});
  // Nothing is given, so it is the default 0, below the minimum 1, that fails.
  EXPECT_EQ(first.error().message, "b must be between 1 and 2, step 1.");
}

}  // namespace
}  // namespace velmar::composition
