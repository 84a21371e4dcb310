/*
 * Checks which `settings` texts are accepted, what value each one gives and the exact wording of
 * the refusals. The tables hold bare JSON texts; read() wraps each one in a command's arguments,
 * passes it to settings_argument and strips the common start of the rejection, so a table row
 * states only the reason.
 */
#include "strategy/backtest_settings.hpp"

#include <gtest/gtest.h>

#include "support/json_reader.hpp"

namespace velmar::strategy {
namespace {

using support::Json;

// The expected texts below spell this name out again, so they must change together with it.
constexpr std::string_view kCommand = "strategy_backtest_csv";

// The settings read from `{"settings": <text>}`, or the rejection's reason.
std::expected<BacktestSettings, std::string> read(std::string_view settings_text) {
  // The text is spliced in as raw JSON, so a string value needs its own quotes. It has to parse: a
  // syntax error in a table row fails at value() and does not count as a refusal by the reader.
  const Json args = support::parse_json("{\"settings\":" + std::string(settings_text) + "}").value();
  auto read = settings_argument(kCommand, args);
  if (read) return read;
  const std::string head = "invalid args `settings` for command `strategy_backtest_csv`: ";
  // EXPECT rather than ASSERT, because ASSERT leaves the function with a bare return, which a
  // function with a result cannot do.
  EXPECT_TRUE(read.error().starts_with(head)) << read.error();
  return std::unexpected(read.error().substr(head.size()));
}

TEST(BacktestSettingsArgument, ObjectAndArrayFormsReadTheSameFields) {
  // Omitted and null optional fields both read as nullopt. The reader does not fill in the 60 and
  // 240 minutes; that is left to effective_event_window.
  const BacktestSettings costs_only{10'000, 0.1, 0.05, 0, std::nullopt, std::nullopt};
  // This window equals the defaults yet is set, so it differs from nullopt in the comparison.
  const BacktestSettings full{10'000, 0.1, 0.05, 20, 1'700'000'000'000, EventWindow{60, 240}};
  struct Case {
    std::string_view text;
    BacktestSettings expected;
  };
  // An array may stop after its third, fourth or fifth element, and the remaining fields keep
  // their defaults. The extreme rows sit on the type limits: 4294967295 is 2^32 - 1, the largest
  // u32, and -9223372036854775808 is -2^63, the smallest i64.
  const Case cases[] = {
      {R"({"initialCapital":10000,"feePct":0.1,"slippagePct":0.05})", costs_only},
      {R"({"slippagePct":0.05,"initialCapital":10000.0,"feePct":0.1})", costs_only},
      {R"([10000,0.1,0.05])", costs_only},
      {R"([10000,0.1,0.05,0,null,null])", costs_only},
      {R"({"initialCapital":10000,"feePct":0.1,"slippagePct":0.05,"holdoutFrom":null,"eventWindow":null})", costs_only},
      {R"({"initialCapital":1e4,"feePct":0.1,"slippagePct":0.05,"holdoutPct":20,"holdoutFrom":1700000000000,)"
       R"("eventWindow":{"afterMinutes":240,"beforeMinutes":60}})",
       full},
      {R"([10000,0.1,0.05,20.0,1700000000000,[60,240]])", full},
      {R"([10000,0.1,0.05,0,null,[0,4294967295]])", {10'000, 0.1, 0.05, 0, std::nullopt, EventWindow{0, 4'294'967'295}}},
      {R"([10000,0.1,0.05,0,-9223372036854775808])", {10'000, 0.1, 0.05, 0, INT64_MIN, std::nullopt}},
      // Out-of-range values are the run's to refuse.
      {R"([0,-1,99])", {0, -1, 99, 0, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    auto settings = read(c.text);
    // ASSERT, because the next line dereferences the result. The message is evaluated only on
    // failure, so error() is not called on an accepted value.
    ASSERT_TRUE(settings) << c.text << ": " << settings.error();
    EXPECT_EQ(*settings, c.expected) << c.text;
  }
}

TEST(BacktestSettingsArgument, RefusesMalformedValuesWithTheReadersReasons) {
  struct Case {
    std::string_view text;
    std::string_view reason;
  };
  // One reason is reported per text: {"slippagePct":0.05} lacks two fields and names
  // initialCapital, the first in field order. A number's spelling matters for integer fields: 1e12
  // is whole but a floating point value in JSON, so i64 refuses it. 9223372036854775808 is 2^63
  // and 4294967296 is 2^32, each one past its type's maximum.
  const Case cases[] = {
      {"null", "invalid type: null, expected struct BacktestSettings"},
      {R"("10000")", R"(invalid type: string "10000", expected struct BacktestSettings)"},
      {"[10000,0.1]", "invalid length 2, expected struct BacktestSettings with 6 elements"},
      {"[]", "invalid length 0, expected struct BacktestSettings with 6 elements"},
      {"[10000,0.1,0.05,0,null,null,0]", "invalid length 7, expected fewer elements in array"},
      {R"({"initialCapital":10000,"feePct":0.1})", "missing field `slippagePct`"},
      {R"({"slippagePct":0.05})", "missing field `initialCapital`"},
      {R"({"initialCapital":10000,"feePct":0.1,"slippagePct":0.05,"holdout":10})",
       "unknown field `holdout`, expected one of `initialCapital`, `feePct`, `slippagePct`, `holdoutPct`, "
       "`holdoutFrom`, `eventWindow`"},
      {R"({"initialCapital":"10000","feePct":0.1,"slippagePct":0.05})",
       R"(invalid type: string "10000", expected f64)"},
      {R"({"initialCapital":10000,"feePct":true,"slippagePct":0.05})", "invalid type: boolean `true`, expected f64"},
      {R"({"initialCapital":10000,"feePct":0.1,"slippagePct":0.05,"holdoutPct":null})",
       "invalid type: null, expected f64"},
      {"[10000,0.1,0.05,null]", "invalid type: null, expected f64"},
      {"[10000,0.1,0.05,0,1700000000000.5]", "invalid type: floating point `1700000000000.5`, expected i64"},
      {"[10000,0.1,0.05,0,1e12]", "invalid type: floating point `1000000000000.0`, expected i64"},
      {"[10000,0.1,0.05,0,9223372036854775808]", "invalid value: integer `9223372036854775808`, expected i64"},
      {"[10000,0.1,0.05,0,null,[60,240,0]]", "invalid length 3, expected fewer elements in array"},
      {"[10000,0.1,0.05,0,null,[60]]", "invalid length 1, expected struct EventWindow with 2 elements"},
      {"[10000,0.1,0.05,0,null,60]", "invalid type: integer `60`, expected struct EventWindow"},
      {"[10000,0.1,0.05,0,null,[-1,240]]", "invalid value: integer `-1`, expected u32"},
      {"[10000,0.1,0.05,0,null,[60,4294967296]]", "invalid value: integer `4294967296`, expected u32"},
      {"[10000,0.1,0.05,0,null,[60.5,240]]", "invalid type: floating point `60.5`, expected u32"},
      {R"([10000,0.1,0.05,0,null,{"beforeMinutes":60}])", "missing field `afterMinutes`"},
      {R"([10000,0.1,0.05,0,null,{}])", "missing field `beforeMinutes`"},
      {R"([10000,0.1,0.05,0,null,{"beforeMinutes":60,"afterMinutes":240,"days":1}])",
       "unknown field `days`, expected `beforeMinutes` or `afterMinutes`"},
  };
  for (const auto& c : cases) {
    auto settings = read(c.text);
    ASSERT_FALSE(settings) << c.text;
    EXPECT_EQ(settings.error(), c.reason) << c.text;
  }
}

TEST(BacktestSettingsArgument, AMissingKeyIsTheCommandBoundarysRefusal) {
  const std::string missing = "invalid args `settings` for command `strategy_backtest_csv`: command "
                              "strategy_backtest_csv missing required key settings";
  EXPECT_EQ(settings_argument(kCommand, Json::object()).error(), missing);
  // As the value of `settings`, [1,2,3] would read as capital, fee and slippage. As the arguments
  // themselves it has no keys, so the lookup fails just as for the empty object.
  EXPECT_EQ(settings_argument(kCommand, Json::array({1, 2, 3})).error(), missing);
}

}  // namespace
}  // namespace velmar::strategy
