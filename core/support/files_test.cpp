#include "support/files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "support/random.hpp"
#include "support/testing/full_disk.hpp"

namespace velmar::support {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() : path_(fs::temp_directory_path() / ("velmar-support-" + uuid_v4())) { fs::create_directories(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void put(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string text_of(const fs::path& path) { return read_file(path, "test").value(); }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

TEST(Folder, CreatesReadsAndWritesWithoutReplacing) {
  TempDir d;
  const Folder folder = Folder::create(d.path() / "a" / "b", "dataset_storage").value();
  ASSERT_TRUE(folder.write_new("one", "1"));
  auto again = folder.write_new("one", "2");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), CodedError::make("dataset_storage", "File exists"));
  EXPECT_EQ(folder.read("one").value(), "1");
  EXPECT_EQ(folder.read("none").error().message, "No such file or directory");
  EXPECT_EQ(folder.read_if_exists("none").value(), std::nullopt);
  EXPECT_EQ(folder.folder_if_exists("none")->has_value(), false);
  EXPECT_FALSE(Folder::open_if_exists(d.path() / "nowhere", "x").value().has_value());
  EXPECT_EQ(Folder::open(d.path() / "nowhere", "x").error().message, "No such file or directory");

  ASSERT_TRUE(folder.write_new("big", std::string(16384, 'x')));
  const BoundedRead exact = folder.read_bounded("big", 16384).value();
  EXPECT_EQ(exact.bytes.size(), 16384u);
  EXPECT_FALSE(exact.over_limit);
  const BoundedRead over = folder.read_bounded("big", 5).value();
  EXPECT_EQ(over.bytes.size(), 6u);
  EXPECT_TRUE(over.over_limit);

  ASSERT_TRUE(folder.make_new_folder(".import-x"));
  ASSERT_TRUE(folder.make_folder("id"));
  ASSERT_TRUE(folder.make_folder("id"));  // an existing folder is fine
  EXPECT_EQ(folder.make_new_folder("id").error().message, "File exists");
  EXPECT_EQ(folder.rename_no_replace(".import-x", "id").error().message, "File exists");
  ASSERT_TRUE(folder.rename_no_replace(".import-x", "id2"));
  EXPECT_EQ(folder.link_no_replace("one", "big").error().message, "File exists");
  ASSERT_TRUE(folder.link_no_replace("one", "one.json"));
  EXPECT_EQ(text_of(d.path() / "a" / "b" / "one.json"), "1");
  EXPECT_EQ(folder.remove("one").value(), true);
  EXPECT_EQ(folder.remove("one").value(), false);

  for (std::string_view bad : {std::string_view(), std::string_view("."), std::string_view(".."), std::string_view("a/b"),
                               std::string_view("a\0b", 3)})
    EXPECT_THAT(folder.read(bad).error().message, ::testing::EndsWith("is not a file name")) << bad;
}

TEST(Folder, ReplacesThroughATemporaryAndEndsUnfinishedLines) {
  TempDir d;
  const Folder folder = Folder::open(d.path(), "io").value();
  ASSERT_TRUE(write_file_atomic(d.path() / "explorer.json", "v1", "io"));
  ASSERT_TRUE(write_file_atomic(d.path() / "explorer.json", "v2", "io"));
  EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"explorer.json"});  // unique temporaries, all gone
  put(d.path() / "explorer.json.tmp", "left by a crash");
  ASSERT_TRUE(folder.replace("explorer.json", "v3", "explorer.json.tmp"));
  EXPECT_EQ(text_of(d.path() / "explorer.json"), "v3");
  EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"explorer.json"});

  ASSERT_TRUE(folder.append_line("tries.jsonl", "{\"a\":1}\n"));
  put(d.path() / "cut.jsonl", "{\"a\":1}\n{\"b\":");
  ASSERT_TRUE(folder.append_line("cut.jsonl", "{\"c\":3}\n"));
  EXPECT_EQ(text_of(d.path() / "cut.jsonl"), "{\"a\":1}\n{\"b\":\n{\"c\":3}\n");
  EXPECT_EQ(text_of(d.path() / "tries.jsonl"), "{\"a\":1}\n");
}

// A link planted in a store's folder, pointing outside it: every step refuses it or replaces the link
// itself, and the file outside keeps its bytes.
TEST(Folder, NeverFollowsAPlantedLink) {
  struct Case {
    const char* name;
    std::function<Result<void>(const Folder&)> step;
    std::string expected;  // the error's message; empty when the step succeeds
  };
  const auto as_void = [](auto result) -> Result<void> {
    if (!result) return fail(result.error());
    return {};
  };
  const Case cases[] = {
      {"read", [&](const Folder& f) { return as_void(f.read("planted")); }, "planted is a symbolic link, which is not followed"},
      {"read_if_exists", [&](const Folder& f) { return as_void(f.read_if_exists("planted")); },
       "planted is a symbolic link, which is not followed"},
      {"read_bounded", [&](const Folder& f) { return as_void(f.read_bounded("planted", 10)); },
       "planted is a symbolic link, which is not followed"},
      {"append_line", [&](const Folder& f) { return f.append_line("planted", "x\n"); },
       "planted is a symbolic link, which is not followed"},
      {"write_new", [&](const Folder& f) { return f.write_new("planted", "x"); }, "File exists"},
      {"folder", [&](const Folder& f) { return as_void(f.folder("planted")); }, "planted is a symbolic link, which is not followed"},
      {"make_folder", [&](const Folder& f) { return as_void(f.make_folder("planted")); },
       "planted is a symbolic link, which is not followed"},
      {"replace with a planted temporary", [&](const Folder& f) { return f.replace("target", "x", "planted"); }, ""},
      {"replace of a planted target", [&](const Folder& f) { return f.replace("planted", "x", "planted.tmp"); }, ""},
      {"remove", [&](const Folder& f) { return as_void(f.remove("planted")); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool to_folder : {false, true}) {
      TempDir d;
      fs::create_directories(d.path() / "outside" / "dir");
      put(d.path() / "outside" / "file", "outside");
      fs::create_directories(d.path() / "store");
      fs::create_symlink(d.path() / "outside" / (to_folder ? "dir" : "file"), d.path() / "store" / "planted");
      const Folder store = Folder::open(d.path() / "store", "io").value();
      const Result<void> done = c.step(store);
      if (c.expected.empty()) {
        EXPECT_TRUE(done.has_value()) << done.error();
      } else {
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), CodedError::make("io", c.expected));
      }
      EXPECT_EQ(text_of(d.path() / "outside" / "file"), "outside");
      EXPECT_TRUE(fs::is_empty(d.path() / "outside" / "dir"));
    }
  }
}

TEST(Folder, OpensItsOwnPathOnlyWhenItIsNoLink) {
  TempDir d;
  fs::create_directories(d.path() / "real" / "workspace");
  fs::create_directory_symlink(d.path() / "real", d.path() / "above");
  fs::create_directory_symlink(d.path() / "real" / "workspace", d.path() / "linked");
  EXPECT_TRUE(Folder::open(d.path() / "above" / "workspace", "disk"));  // links above the folder are the caller's
  EXPECT_EQ(Folder::open(d.path() / "linked", "disk").error().message, "linked is a symbolic link, which is not followed");
  EXPECT_EQ(Folder::create(d.path() / "linked", "disk").error().message, "linked is a symbolic link, which is not followed");
  EXPECT_EQ(Folder::open_if_exists(d.path() / "linked", "disk").error().message,
            "linked is a symbolic link, which is not followed");
  // A folder of the user's may be a link; the files in it still may not.
  EXPECT_TRUE(Folder::open(d.path() / "linked", "disk", Folder::PathEnd::link_followed));
  ASSERT_TRUE(write_file_atomic(d.path() / "linked" / "q1.html", "q1", "io"));
  EXPECT_EQ(read_file(d.path() / "linked" / "q1.html", "io").value(), "q1");
  fs::create_symlink(d.path() / "real" / "workspace" / "q1.html", d.path() / "real" / "q2.html");
  EXPECT_EQ(read_file(d.path() / "above" / "q2.html", "io").error().message, "q2.html is a symbolic link, which is not followed");
  const fs::path here = fs::current_path();
  fs::current_path(d.path() / "linked");
  EXPECT_EQ(read_file("q1.html", "io").value(), "q1");
  fs::current_path(here);
}

TEST(Folder, APlantedPipeOrFolderIsNotReadAsAFile) {
  TempDir d;
  ASSERT_EQ(::mkfifo((d.path() / "pipe").c_str(), 0644), 0);
  fs::create_directories(d.path() / "dir");
  const Folder folder = Folder::open(d.path(), "io").value();
  EXPECT_EQ(folder.read("pipe").error().message, "pipe is not a regular file");
  EXPECT_EQ(folder.append_line("pipe", "x\n").error().message, "pipe is not a regular file");
  EXPECT_EQ(folder.read("dir").error().message, "dir is not a regular file");
}

TEST(Folder, ListsEntriesAndRemovesTreesWithoutFollowingLinks) {
  TempDir d;
  fs::create_directories(d.path() / "outside");
  put(d.path() / "outside" / "keep", "k");
  fs::create_directories(d.path() / "store" / ".import-1" / "deeper");
  put(d.path() / "store" / ".import-1" / "original.csv", "x");
  put(d.path() / "store" / ".import-1" / "deeper" / "f", "y");
  fs::create_directory_symlink(d.path() / "outside", d.path() / "store" / ".import-1" / "link");
  fs::create_directory_symlink(d.path() / "outside", d.path() / "store" / "link");
  put(d.path() / "store" / "file", "z");
  const Folder store = Folder::open(d.path() / "store", "io").value();

  std::vector<std::pair<std::string, EntryKind>> listed;
  const std::vector<FolderEntry> entries = store.entries().value();
  for (const FolderEntry& e : entries) listed.emplace_back(e.name, e.kind);
  std::ranges::sort(listed);
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, EntryKind>>{
                        {".import-1", EntryKind::folder}, {"file", EntryKind::file}, {"link", EntryKind::link}}));

  store.remove_tree(".import-1");
  store.remove_tree("link");
  EXPECT_EQ(names_in(d.path() / "store"), std::vector<std::string>{"file"});
  EXPECT_EQ(text_of(d.path() / "outside" / "keep"), "k");
}

TEST(NewFile, TakesPiecesUntilSyncedAndReportsAFailedWrite) {
  TempDir d;
  const Folder folder = Folder::create(d.path(), "dataset_storage").value();
  NewFile file = folder.create_new("report").value();
  EXPECT_EQ(folder.create_new("report").error(), CodedError::make("dataset_storage", "File exists"));
  std::string whole;
  // Pieces of every size around the writeback step of a few megabytes.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3} << 20, std::size_t{1} << 20, std::size_t{5}}) {
    const std::string piece(size, static_cast<char>('a' + whole.size() % 26));
    ASSERT_TRUE(file.write(piece));
    whole += piece;
  }
  ASSERT_TRUE(file.sync_and_close());
  EXPECT_EQ(folder.read("report").value(), whole);
  EXPECT_EQ(file.write("more").error(), CodedError::make("dataset_storage", "Bad file descriptor"));
  EXPECT_FALSE(file.sync_and_close());

  NewFile limited = folder.create_new("limited").value();
  {
    const testing::FileSizeLimit limit(1024);
    EXPECT_TRUE(limited.write(std::string(1000, 'x')));
    EXPECT_EQ(limited.write(std::string(1000, 'y')).error(), CodedError::make("dataset_storage", "File too large"));
  }
  fs::create_symlink(d.path() / "report", d.path() / "link");
  EXPECT_EQ(folder.create_new("link").error().message, "File exists");
  EXPECT_EQ(folder.read("report").value(), whole);
}

TEST(Folder, AFullDiskFailsTheWriteAndKeepsTheEarlierFile) {
  const auto answer = testing::on_small_disk([](const fs::path& tmp) {
    const Folder folder = Folder::create(tmp / "store", "io").value();
    if (!folder.replace("explorer.json", "before", "explorer.json.tmp")) return std::string("setup failed");
    testing::fill_disk(tmp);
    const auto replaced = folder.replace("explorer.json", std::string(8192, 'x'), "explorer.json.tmp");
    const auto created = folder.write_new("new.csv", std::string(8192, 'x'));
    const auto appended = folder.append_line("tries.jsonl", std::string(8192, 'x'));
    return (replaced ? "ok" : replaced.error().message) + "|" + (created ? "ok" : created.error().message) + "|" +
           (appended ? "ok" : appended.error().message) + "|" + folder.read("explorer.json").value_or("?") + "|" +
           std::to_string(fs::exists(tmp / "store" / "explorer.json.tmp"));
  });
  if (!answer) GTEST_SKIP() << "no private mount namespace for a small disk";
  EXPECT_EQ(*answer, "No space left on device|No space left on device|No space left on device|before|0");
}

}  // namespace
}  // namespace velmar::support
