/*
 * Checks which programs FileManager asks for, and in what order, through a launcher that records
 * launches, then runs SpawnProgramLauncher against real programs. The recorder can make a program
 * fail after it starts or refuse to start it, which are the two ways into the folder fallback.
 */
#include "app/file_manager.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app/testing/recording_launcher.hpp"

namespace velmar::app {
namespace {

using testing::Launch;
using testing::RecordingLauncher;

// The space, # and % must each be encoded; a bare % would be read as the start of an escape.
const std::string kReport = "/home/me/Downloads/VELMAR reports/Q1 #1 100%.html";

// Takes the URI already encoded and spells out each argument, so the expectation does not depend
// on file_uri or the header's constants.
Launch show_items(const std::string& uri) {
  return {"/usr/bin/gdbus",
          {"call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
           "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""}};
}

TEST(FileManager, AsksTheFileManagerToSelectTheItem) {
  auto launcher = std::make_shared<RecordingLauncher>();
  ASSERT_TRUE(FileManager(launcher).show(kReport));
  EXPECT_EQ(launcher->launches(),
            std::vector<Launch>{show_items("file:///home/me/Downloads/VELMAR%20reports/Q1%20%231%20100%25.html")});
}

TEST(FileManager, OpensTheFolderWhenTheRequestFailsOrCannotStart) {
  const Launch open_folder{"/usr/bin/xdg-open", {"/home/me/Downloads/VELMAR reports"}};
  auto failing = std::make_shared<RecordingLauncher>();
  failing->fail_when_run("/usr/bin/gdbus");
  ASSERT_TRUE(FileManager(failing).show(kReport));
  // Read straight after show, so the recorder has to report the failed end before show returns.
  ASSERT_EQ(failing->launches().size(), 2u);
  EXPECT_EQ(failing->launches()[1], open_folder);

  auto missing = std::make_shared<RecordingLauncher>();
  missing->refuse("/usr/bin/gdbus");
  ASSERT_TRUE(FileManager(missing).show(kReport));
  // A refused start is not recorded, which leaves the folder launch as the only one.
  EXPECT_EQ(missing->launches(), std::vector<Launch>{open_folder});

  // gdbus is still refused on this launcher, so now both starts fail and show returns the second
  // error.
  missing->refuse("/usr/bin/xdg-open");
  auto neither = FileManager(missing).show(kReport);
  ASSERT_FALSE(neither);
  EXPECT_EQ(neither.error().message, "No such file or directory");
}

TEST(FileManager, AFolderIsOpenedItself) {
  auto launcher = std::make_shared<RecordingLauncher>();
  launcher->fail_when_run("/usr/bin/gdbus");
  // The folder has to exist, because folder_of looks at the disk to tell a folder from a file.
  const auto folder = std::filesystem::temp_directory_path();
  ASSERT_TRUE(FileManager(launcher).show(folder));
  EXPECT_EQ(launcher->launches().at(1), (Launch{"/usr/bin/xdg-open", {folder.string()}}));
}

TEST(SpawnProgramLauncher, StartsByFullPathAndReportsTheEnd) {
  SpawnProgramLauncher launcher;
  for (const auto& [program, succeeded] : {std::pair{"/bin/true", true}, std::pair{"/bin/false", false}}) {
    std::promise<bool> ended;
    ASSERT_TRUE(launcher.start(program, {"ignored argument"}, [&](bool ok) { ended.set_value(ok); }));
    auto end = ended.get_future();
    // The limit turns a callback that does not come into a failed test instead of a hang.
    ASSERT_EQ(end.wait_for(std::chrono::seconds(10)), std::future_status::ready) << program;
    EXPECT_EQ(end.get(), succeeded) << program;
  }
  // A program that does not exist is reported by start itself, not through the exit callback.
  auto missing = launcher.start("/nonexistent/velmar-file-manager", {}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory");
}

}  // namespace
}  // namespace velmar::app
