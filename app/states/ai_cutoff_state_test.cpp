// The AI data cutoff state: what it starts from, and what a set writes and holds.
#include "app/states/ai_cutoff_state.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/files.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using runs::CutoffSetting;

// The one text expected for every file that is present but unusable. A missing file is different:
// it gives the default setting.
const std::string unreadable =
    "The saved AI data cutoff could not be read, so AI runs are stopped. Set the cutoff again in Tools → Connect AI.";

class AiCutoffStateTest : public ::testing::Test {
 protected:
  // Cleans up in the destructor, which also runs when a failed ASSERT leaves the test early.
  ~AiCutoffStateTest() override { fs::remove_all(data); }

  // Builds a new state on each call, so the result shows what the file holds, not what an earlier
  // state keeps in memory.
  [[nodiscard]] std::unique_ptr<AiCutoffState> load() const { return AiCutoffState::create(AppHandle{AppPaths{data, {}}, {}}); }
  // Writes the bytes directly, without set() and its checks, so that tests can plant broken files.
  void write(std::string_view bytes) const {
    fs::create_directories(data);
    std::ofstream(file, std::ios::binary) << bytes;
  }
  [[nodiscard]] std::string stored() const { return support::read_file(file, "test").value_or("(none)"); }

  // The process id and the test name give each test its own folder. This member must stay declared
  // before file, which is initialised from it.
  const fs::path data = fs::temp_directory_path() / ("velmar-ai-cutoff-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  const fs::path file = data / "ai-cutoff.json";
};

TEST_F(AiCutoffStateTest, StartsFromWhatTheFileHolds) {
  EXPECT_EQ(load()->get(), CutoffSetting{});  // no file
  write(R"({"formatVersion":1,"cutoff":"2024-06-01","required":true})");
  EXPECT_EQ(load()->get(), (CutoffSetting{1, "2024-06-01", true}));

  // The last entry is 70,002 bytes long, over the 65,536 that are read at most, so it fails on
  // size before its content matters.
  const std::pair<const char*, std::string> unreadable_files[] = {
      {"not JSON", "{"},
      {"an unknown key", R"({"cutoff":null,"required":false,"note":1})"},
      {"no date", R"({"cutoff":"2024-13-01","required":false})"},
      {"larger than any setting", std::string(70'000, ' ') + "{}"},
  };
  for (const auto& [what, bytes] : unreadable_files) {
    write(bytes);
    EXPECT_EQ(load()->get(), std::unexpected(unreadable)) << what;
  }
  // A link is not followed, even to a good setting; a folder in the file's place is not read.
  fs::remove(file);
  std::ofstream(data / "elsewhere.json") << R"({"cutoff":"2024-06-01"})";
  fs::create_symlink(data / "elsewhere.json", file);
  EXPECT_EQ(load()->get(), std::unexpected(unreadable));
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(load()->get(), std::unexpected(unreadable));
}

TEST_F(AiCutoffStateTest, ASetWritesTheTrimmedDayAndReplacesAHeldError) {
  write("{");
  auto state = load();
  ASSERT_EQ(state->get(), std::unexpected(unreadable));

  // U+3000 is the ideographic space, so the trimming has to go beyond ASCII blanks and tabs.
  EXPECT_EQ(state->set(" \t2024-06-01\u3000", true), (CutoffSetting{std::nullopt, "2024-06-01", true}));
  EXPECT_EQ(state->get(), (CutoffSetting{std::nullopt, "2024-06-01", true}));
  EXPECT_EQ(stored(), R"({"formatVersion":1,"cutoff":"2024-06-01","required":true})");
  EXPECT_FALSE(fs::exists(data / "ai-cutoff.json.tmp"));
  // A reloaded setting carries version 1 from the file, while the one held after set() has no
  // version, although the file written is the same.
  EXPECT_EQ(load()->get(), (CutoffSetting{1, "2024-06-01", true}));

  // A blank cutoff is trimmed to no day at all, which passes the date check and is stored as null.
  EXPECT_EQ(state->set("   ", false), CutoffSetting{});
  EXPECT_EQ(stored(), R"({"formatVersion":1,"cutoff":null,"required":false})");
  // A requirement without a day is taken as given; AI runs are then refused.
  EXPECT_EQ(state->set(std::nullopt, true), (CutoffSetting{std::nullopt, std::nullopt, true}));
}

TEST_F(AiCutoffStateTest, ARefusedSetLeavesFileAndSettingAsTheyWere) {
  auto state = load();
  ASSERT_TRUE(state->set("2024-06-01", false));
  const std::string before = stored();

  // Month 13 fails the date check, which comes before any work on the file, so the stored bytes
  // cannot have changed.
  EXPECT_EQ(state->set("2024-13-01", true), std::unexpected("The AI data cutoff must be a date written as YYYY-MM-DD."));
  EXPECT_EQ(stored(), before);

  // A folder in the file's place: the rename over it fails with the system's text.
  fs::remove(file);
  fs::create_directory(file);
  // The date is valid and the data folder exists, so this failure comes from the write itself.
  EXPECT_EQ(state->set("2024-07-01", false), std::unexpected("Is a directory"));
  // The held setting is replaced only after a successful write, so the June date stays although
  // the file is gone.
  EXPECT_EQ(state->get(), (CutoffSetting{std::nullopt, "2024-06-01", false}));
  EXPECT_FALSE(fs::exists(data / "ai-cutoff.json.tmp"));
}

TEST(AiCutoffState, ALostDataFolderStopsRunsAndEverySet) {
  // The missing folder's error is kept in the state's file member. get() wraps it in a sentence,
  // while set() returns it bare.
  auto state = AiCutoffState::create(AppHandle{AppPaths{std::unexpected("HOME is not set"), {}}, {}});
  EXPECT_EQ(state->get(),
            std::unexpected("The AI data cutoff could not be located (HOME is not set), so AI runs are stopped."));
  // The date is valid on purpose: set() checks it first, and a bad one would hide the folder
  // error.
  EXPECT_EQ(state->set("2024-06-01", false), std::unexpected("HOME is not set"));
}

}  // namespace
}  // namespace velmar::app
