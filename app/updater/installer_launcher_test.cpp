/*
 * Checks the written installer on the real file system, and that a program which cannot start is
 * reported.
 */
#include "app/updater/installer_launcher.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.hpp"

namespace velmar::app::updater {
namespace {

TEST(Installer, IsWrittenIntoANewPrivateFolderWithTheExactBytes) {
  // The process id in the name keeps test processes running at the same time apart.
  const auto root = std::filesystem::temp_directory_path() / ("velmar-installer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  // The explicit length of 12 keeps the zero byte and what follows it; a plain C string would end
  // after "MZ".
  const std::string bytes("MZ\0installer", 12);
  auto first = write_installer(root, "velmar-0.17.0-setup", std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // The same name works twice because each call makes its own folder. No bytes give an empty file.
  auto second = write_installer(root, "velmar-0.17.0-setup", {});
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(support::read_file(*first, "test").value(), bytes);
  struct stat folder{}, file{};
  ASSERT_EQ(::stat(first->parent_path().c_str(), &folder), 0);
  ASSERT_EQ(::stat(first->c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0777, 0700u);
  std::filesystem::remove_all(root);
}

TEST(Installer, AProgramThatCannotStartIsAnError) {
  auto launched = SpawnLauncher{}.launch("/nonexistent/velmar-setup", {"/S"});
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error().code, "update_install");
}

}  // namespace
}  // namespace velmar::app::updater
