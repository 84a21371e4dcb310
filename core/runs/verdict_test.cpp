/*
 * Tests the verdict through the JSON overload of build_verdict, using small reports that hold only
 * the paths it reads. The helpers report_with, validation and component each build one section,
 * and the table tests vary one rule at a time. Text comparisons pin the exact layout of the
 * written verdict and finding.
 */
#include "runs/verdict.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace velmar::runs {
namespace {

using support::Json;

// A null argument still leaves its key in place, so these cases test null values; the empty object
// in the stamp table tests missing keys.
Json report_with(Json trades, Json low_sample, Json excess) {
  return {{"metrics", {{"trades", std::move(trades)}, {"lowSample", std::move(low_sample)}}},
          {"analysis", {{"stats", {{"excessReturnPct", std::move(excess)}}}}}};
}

TEST(BuildVerdict, Stamp) {
  struct Case {
    Json report;
    const char* stamp;
  };
  // The rows follow the order of the checks. The counts -3 and the float 30.0 are not positive
  // integers, so they read as no trades; a null or text lowSample is no explicit false, so it
  // means too few. Zero and -0.0 both count as beating the benchmark.
  const Case cases[] = {
      {report_with(0, true, 5.0), "no_trades"},
      {report_with(-3, false, 5.0), "no_trades"},
      {report_with(30.0, false, 5.0), "no_trades"},
      {Json::object(), "no_trades"},
      {report_with(29, true, 50.0), "too_few_trades"},
      {report_with(30, nullptr, 5.0), "too_few_trades"},
      {report_with(30, "false", 5.0), "too_few_trades"},
      {report_with(30, false, 0.0), "beat"},
      {report_with(30, false, -0.0), "beat"},
      {report_with(30, false, 2), "beat"},
      {report_with(30, false, -0.01), "lagged"},
      {report_with(30, false, nullptr), "no_benchmark"},
      {report_with(30, false, "1"), "no_benchmark"},
  };
  for (const auto& c : cases) {
    const Json verdict = build_verdict(c.report)["verdict"];
    EXPECT_EQ(verdict["stamp"], c.stamp) << c.report.dump();
    // These reports have neither a validation nor an ablation section, so both fields must be
    // null.
    EXPECT_EQ(verdict["heldOutStamp"], nullptr);
    EXPECT_EQ(verdict["finding"], nullptr);
  }
}

TEST(BuildVerdict, LayoutAndReplacement) {
  Json report = report_with(40, false, 1.5);
  // The old verdict has another type, which shows that it is replaced whole, not merged into; the
  // equity list must survive unchanged.
  report["verdict"] = "old";
  report["equity"] = Json::array({1.0});
  const Json out = build_verdict(report);
  EXPECT_EQ(support::json_to_vec(out["verdict"]).value(),
            R"({"finding":null,"formatVersion":1,"heldOutStamp":null,"minTrades":30,"stamp":"beat"})");
  EXPECT_EQ(out["equity"], report["equity"]);
}

// There is no in-sample trade count, because only the out-of-sample one is looked at.
Json validation(Json out_trades, Json in_return, Json in_benchmark, Json out_return, Json out_benchmark) {
  return {{"inSample", {{"returnPct", std::move(in_return)}, {"benchmarkReturnPct", std::move(in_benchmark)}}},
          {"outOfSample",
           {{"trades", std::move(out_trades)},
            {"returnPct", std::move(out_return)},
            {"benchmarkReturnPct", std::move(out_benchmark)}}}};
}

TEST(BuildVerdict, HeldOutStamp) {
  struct Case {
    Json report;
    Json validation;
    Json expected;
  };
  // The stamp "beat" lets the held-out checks run; the two rows with other reports show an overall
  // stamp taking over despite good validation numbers.
  const Json beat = report_with(40, false, 1.0);
  // An empty validation object is not null, so it gets as far as the trade count and gives
  // "no_trades_held_out". In the "held_up" row both differences are 0, which counts as keeping up
  // on both sides.
  const Case cases[] = {
      {beat, nullptr, nullptr},
      {report_with(0, true, 1.0), validation(5, 1.0, 0.0, 1.0, 0.0), "no_trades"},
      {report_with(10, true, 1.0), validation(5, 1.0, 0.0, 1.0, 0.0), "too_few_trades"},
      {beat, validation(0, 1.0, 0.0, 1.0, 0.0), "no_trades_held_out"},
      {beat, Json::object(), "no_trades_held_out"},
      {beat, validation(3, 1.0, 0.0, 1.0, nullptr), "no_benchmark"},
      {beat, validation(3, 2.0, 2.0, 1.5, 1.5), "held_up"},
      {beat, validation(3, 2.0, 1.0, 1.0, 1.5), "did_not_hold_up"},
      {beat, validation(3, 1.0, 2.0, 1.5, 1.0), "held_out_only"},
      {beat, validation(3, 1.0, 2.0, 1.0, 1.5), "lagged_both"},
  };
  for (const auto& c : cases) {
    Json report = c.report;
    // For the null case the key is left out entirely, as in a report without validation.
    if (!c.validation.is_null()) report["validation"] = c.validation;
    EXPECT_EQ(build_verdict(report)["verdict"]["heldOutStamp"], c.expected) << c.validation.dump();
  }
}

// Role and metrics are fixed, since they are copied into the finding and do not affect which
// component is chosen.
Json component(const char* label, Json effect, Json contribution) {
  return {{"label", label},
          {"role", "entry"},
          {"effect", std::move(effect)},
          {"returnContributionPp", std::move(contribution)},
          {"metrics", {{"totalReturnPct", 3.5}, {"trades", 12}}}};
}

TEST(BuildVerdict, Finding) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Json components;
    Json kind;  // null: no finding
    Json label;
  };
  // Labels tell which component won. With "hurt" values 0.5, "x" and 0.25 the text counts as 0 and
  // is the lowest, so b wins. The tie rules differ by effect: the first of equal "hurt" values
  // wins but the last of equal "helped" ones. The -0.0 and NaN rows would fail with plain < and >=
  // comparisons.
  const Case cases[] = {
      {"no list", nullptr, nullptr, nullptr},
      {"empty list", Json::array(), nullptr, nullptr},
      {"unknown effects only", Json::array({component("a", "big", 1.0), component("b", nullptr, 1.0)}), nullptr,
       nullptr},
      {"hurt beats none and helped",
       Json::array({component("a", "helped", 9.0), component("b", "none", 0.0), component("c", "hurt", 5.0)}),
       "costs_return", "c"},
      {"lowest hurt, first of equal ones",
       Json::array({component("a", "hurt", -1.0), component("b", "hurt", -2.0), component("c", "hurt", -2.0)}),
       "costs_return", "b"},
      {"hurt that is not a number counts 0",
       Json::array({component("a", "hurt", 0.5), component("b", "hurt", "x"), component("c", "hurt", 0.25)}),
       "costs_return", "b"},
      {"total order puts -0 below 0", Json::array({component("a", "hurt", 0.0), component("b", "hurt", -0.0)}),
       "costs_return", "b"},
      {"first none",
       Json::array({component("a", "helped", 1.0), component("b", "none", 0.0), component("c", "none", 0.0)}),
       "no_effect", "b"},
      {"highest helped, last of equal ones",
       Json::array({component("a", "helped", 2.0), component("b", "helped", 3.0), component("c", "helped", 3.0),
                    component("d", "helped", 1.0)}),
       "adds_most", "c"},
      {"total order puts NaN above every number",
       Json::array({component("a", "helped", std::numeric_limits<double>::infinity()), component("b", "helped", nan)}),
       "adds_most", "b"},
  };
  for (const auto& c : cases) {
    Json report = report_with(40, false, 1.0);
    if (!c.components.is_null()) report["ablation"] = {{"components", c.components}};
    const Json finding = build_verdict(report)["verdict"]["finding"];
    // A null finding has no keys to read, so the loop moves on before the lookups below.
    if (c.kind.is_null()) {
      EXPECT_EQ(finding, nullptr) << c.name;
      continue;
    }
    EXPECT_EQ(finding["kind"], c.kind) << c.name;
    EXPECT_EQ(finding["label"], c.label) << c.name;
  }
}

TEST(VerdictComponents, CopiesTheComponent) {
  const Json finding = verdict_components("costs_return", component("RSI below 30", "hurt", -1.25));
  EXPECT_EQ(support::json_to_vec(finding).value(),
            R"({"contributionPp":-1.25,"kind":"costs_return","label":"RSI below 30","returnWithoutPct":3.5,)"
            R"("role":"entry","tradesWithout":12})");
  // An empty component shows the two defaults side by side: the contribution becomes 0.0, while
  // label, role and both metrics become null.
  const Json bare = verdict_components("no_effect", Json::object());
  EXPECT_EQ(support::json_to_vec(bare).value(),
            R"({"contributionPp":0.0,"kind":"no_effect","label":null,"returnWithoutPct":null,"role":null,)"
            R"("tradesWithout":null})");
}

}  // namespace
}  // namespace velmar::runs
