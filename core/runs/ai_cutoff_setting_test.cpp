/*
 * Checks the saved cutoff setting from its exact bytes, through reading them back, to the cutoff
 * handed to a run. Most cases sit in one table that pairs a read outcome with the expected
 * setting, or with nothing where the file must count as unreadable.
 */
#include "runs/ai_cutoff_setting.hpp"

#include <gtest/gtest.h>

namespace velmar::runs {
namespace {

// Holds code and message together, so the table below also notices a change in the wording shown
// to the user.
const support::CodedError kUnreadable = support::CodedError::make(
    "ai_cutoff_unreadable",
    "The saved AI data cutoff could not be read, so AI runs are stopped. Set the cutoff again in Tools \u2192 Connect "
    "AI.");

// The version in the struct makes no difference to the file: both none and 7 are written as 1. A
// missing cutoff is written as null, not left out.
TEST(CutoffSetting, FileForm) {
  EXPECT_EQ((CutoffSetting{std::nullopt, "2024-01-01", true}.to_file_json()),
            R"({"formatVersion":1,"cutoff":"2024-01-01","required":true})");
  EXPECT_EQ((CutoffSetting{7, std::nullopt, false}.to_file_json()),
            R"({"formatVersion":1,"cutoff":null,"required":false})");
}

// The round trip is not quite an identity: the setting starts without a version and comes back
// with 1, because the file always carries it.
TEST(CutoffSetting, ReadsWhatItWrites) {
  const CutoffSetting setting{std::nullopt, "2024-01-01", true};
  auto read = read_cutoff_setting(setting.to_file_json());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, (CutoffSetting{1, "2024-01-01", true}));
}

TEST(CutoffSetting, ReadingCases) {
  struct Case {
    const char* name;
    CutoffFileRead read;
    std::optional<CutoffSetting> expected;  // none: unreadable
  };
  // The accepted rows show what is tolerated: missing keys, nulls, white space around the object
  // and a version other than 1. 2024-02-29 is a real date, as 2024 is a leap year. The version
  // 4294967296 is one more than 32 unsigned bits can hold, and 1.0 is refused although its value
  // is whole.
  const Case cases[] = {
      {"missing file", std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory)), CutoffSetting{}},
      {"other read failure", std::unexpected(std::make_error_code(std::errc::permission_denied)), std::nullopt},
      {"empty object", "{}", CutoffSetting{}},
      {"white space around", " \t\r\n{\"required\":true}\n", CutoffSetting{std::nullopt, std::nullopt, true}},
      {"formatVersion 7", R"({"formatVersion":7,"cutoff":"2024-02-29","required":false})",
       CutoffSetting{7, "2024-02-29", false}},
      {"nulls", R"({"formatVersion":null,"cutoff":null})", CutoffSetting{}},
      {"extra key", R"({"cutoff":null,"note":"x"})", std::nullopt},
      {"repeated key", R"({"required":true,"required":false})", std::nullopt},
      {"no date", R"({"cutoff":"2024-13-01"})", std::nullopt},
      {"text after the value", R"({"cutoff":"2024-01-01"} x)", std::nullopt},
      {"two values", "{}{}", std::nullopt},
      {"empty file", "", std::nullopt},
      {"array", R"([1,"2024-01-01",true])", std::nullopt},
      {"required as text", R"({"required":"yes"})", std::nullopt},
      {"version as float", R"({"formatVersion":1.0})", std::nullopt},
      {"version too large", R"({"formatVersion":4294967296})", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{}", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each row goes through the public reader, so decoding and the date check are tested together;
    // the name in the message tells which row failed.
    auto read = read_cutoff_setting(c.read);
    if (c.expected) {
      ASSERT_TRUE(read) << c.name << ": " << read.error();
      EXPECT_EQ(*read, *c.expected) << c.name;
    } else {
      // All refused rows must give the very same error, whatever the cause.
      EXPECT_EQ(read, std::unexpected(kUnreadable)) << c.name;
    }
  }
}

TEST(CutoffSetting, DateCheckAndRequirement) {
  EXPECT_TRUE(check_cutoff_date(std::nullopt));
  EXPECT_TRUE(check_cutoff_date("2024-01-02"));
  // Called directly, the check reports its own code; the same date inside a file comes out as
  // "ai_cutoff_unreadable" instead.
  EXPECT_EQ(check_cutoff_date("2024-13-01").error().code, "ai_cutoff");

  // The requirement is met as soon as a cutoff is set. With neither a cutoff nor a requirement the
  // answer is a success that holds no date.
  EXPECT_EQ(require_ai_cutoff(CutoffSetting{std::nullopt, "2024-01-02", true}).value(),
            std::optional<std::string>("2024-01-02"));
  EXPECT_EQ(require_ai_cutoff(CutoffSetting{}).value(), std::nullopt);
  EXPECT_EQ(require_ai_cutoff(CutoffSetting{std::nullopt, std::nullopt, true}).error(),
            support::CodedError::make("ai_cutoff_required",
                                      "The owner requires an AI data cutoff and none is set. Ask the owner to set one "
                                      "in Tools \u2192 Connect AI."));
}

}  // namespace
}  // namespace velmar::runs
