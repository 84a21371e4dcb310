// The MQL5 translation command through the dispatcher: the arguments it reads, the driver's
// refusals passed on unchanged, and the translation as compact JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/testing/running_app.hpp"

namespace velmar::app {
namespace {

using testing::RunningApp;

// The reply is compared as text, so the order of the keys and the absence of spaces count as much
// as the values; a key added to the translation's JSON changes this string too.
constexpr std::string_view no_order =
    R"({"kind":"expert","pieces":[],"summary":{"exact":0,"different":0,"unsupported":0,"ignored":0,)"
    R"("headline":"VELMAR found no order in this code, so there is nothing to backtest.",)"
    R"("entry":null,"exit":null,"timeframe":null},"graph":null,"decidedInputs":[],"usesPoints":false,"rebuilt":[]})";

TEST(Mql5Translate, AnswersTheTranslationWithOrWithoutAPoint) {
  RunningApp app;
  // A missing point, a null point and a given one must all lead to the same bytes, since this code
  // uses no points.
  for (const char* args : {R"({"source":"void OnTick(){}"})", R"({"source":"void OnTick(){}","point":null})",
                           R"({"source":"void OnTick(){}","point":0.0001})"}) {
    const Settlement s = app.call_page("mql5_translate", args);
    EXPECT_TRUE(s.ok) << args << " " << s.json;
    EXPECT_EQ(s.json, no_order) << args;
  }
  const Settlement indicator =
      app.call_page("mql5_translate", R"({"source":"int OnCalculate(const int n, const int p, const int b, )"
                                      R"(const double &price[]) { return n; }\n"})");
  // A rejection's JSON is a string, not an object, so the test has to stop here before the keys
  // are read.
  ASSERT_TRUE(indicator.ok) << indicator.json;
  const auto answer = nlohmann::json::parse(indicator.json);
  EXPECT_EQ(answer["kind"], "indicator");
  EXPECT_TRUE(answer["graph"].is_null());
}

TEST(Mql5Translate, RejectsWithTheDecodersOrTheDriversText) {
  RunningApp app;
  struct Case {
    const char* args;
    std::string text;  // empty: any decoder text other than the driver's
  };
  // The last case breaks two rules at once, an empty source and a negative point, and pins that
  // the point is judged first.
  const std::vector<Case> cases = {
      {R"({"point":0.0001})", ""},
      {R"({"source":7})", ""},
      {R"({"source":"void OnTick(){}","point":"0.1"})", ""},
      {R"({"source":"   "})", "There is no code to read."},
      {R"({"source":"void OnTick(){}","point":0})", "The point size must be a positive number, such as 0.00001."},
      {R"({"source":"","point":-1})", "The point size must be a positive number, such as 0.00001."},
  };
  for (const Case& c : cases) {
    const Settlement s = app.call_page("mql5_translate", c.args);
    EXPECT_FALSE(s.ok) << c.args;
    // The rejection is itself a JSON string; parsing it removes the quotes and escapes before the
    // comparison.
    const std::string text = nlohmann::json::parse(s.json).get<std::string>();
    if (!c.text.empty()) EXPECT_EQ(text, c.text) << c.args;
    else EXPECT_FALSE(text.empty() || text.starts_with("The point") || text.starts_with("There is")) << text;
  }
}

TEST(Mql5Translate, RefusesAFileOverTwoMegabytesBeforeReadingIt) {
  RunningApp app;
  std::string big = "void OnTick() {}\n//";
  // The filler makes the source 2,000,001 bytes, one past two million. It extends the comment
  // opened on the second line, so the code stays well formed and size is the reason left to refuse
  // it.
  big.resize(2'000'001, 'x');
  const Settlement s = app.call_page("mql5_translate", nlohmann::json{{"source", big}}.dump());
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.json, R"("This file is larger than 2 MB. VELMAR reads one Expert Advisor at a time.")");
}

}  // namespace
}  // namespace velmar::app
