/*
 * Tests the naming rule directly and the report commands through a dispatcher, against real files
 * in the application's Downloads folder. Launches of the file manager are recorded, so a test can
 * see both what was opened and that nothing was. Failed writes are provoked with a file size limit
 * and with a full disk; in both cases the earlier report must survive and no temporary may remain.
 */
#include "app/report_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/testing/recording_launcher.hpp"
#include "app/testing/running_app.hpp"
#include "support/files.hpp"
#include "support/testing/full_disk.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using testing::answered;
using testing::rejected;

// Folds the name and the error into one string, so that a single table covers both outcomes.
std::string name_or_error(std::string_view requested) {
  auto name = export_file_name(requested, "html");
  return name ? *name : "error: " + name.error();
}

TEST(ExportFileName, CleansTheRequestedName) {
  const std::string letters(200, 'a');
  // 122 characters: the cut to 120 drops the last dot and the "c", which leaves a space and a dot
  // for the trimming.
  const std::string dotted = std::string(118, 'b') + " .." + "c";
  struct Case {
    std::string requested;
    std::string expected;
  };
  // White space at the ends includes the no-break and the ideographic space, while a tab inside
  // the name becomes "-". The four bytes of the emoji give a single "-". ". .html.html" loses both
  // suffixes first, and the ". " that is left is then trimmed to nothing.
  const Case cases[] = {
      {"Q1 review: BTC/USDT.html", "Q1 review- BTC-USDT.html"},
      {"r\xc3\xa9sum\xc3\xa9", "r-sum-.html"},
      {"q1.html.html", "q1.html"},
      {"q1.HTML", "q1.HTML.html"},
      {"--word--", "--word--.html"},
      {" \xc2\xa0 tab\there\xe3\x80\x80 ", "tab-here.html"},
      {"a*b\\c\xf0\x9f\x93\x88", "a-b-c-.html"},
      {" ..hidden.. ", "hidden.html"},
      {letters, std::string(120, 'a') + ".html"},
      {dotted, std::string(118, 'b') + ".html"},  // the cut leaves "bb… ." and the ends go
      {"", "error: The export needs a file name."},
      {"   ", "error: The export needs a file name."},
      {"....", "error: The export needs a file name."},
      {".html", "error: The export needs a file name."},
      {". .html.html", "error: The export needs a file name."},
  };
  for (const auto& c : cases) EXPECT_EQ(name_or_error(c.requested), c.expected) << c.requested;
  EXPECT_EQ(sanitize_file_name_chars("\xc3\xa9t\xc3\xa9!", 3), "-t-");
}

// The report commands through the dispatcher, with the file manager's launches recorded.
class ReportCommands : public ::testing::Test {
 protected:
  // The fixture has its own registry and dispatcher, so the commands find a FileManager with the
  // recording launcher, but it borrows the application's runtime, handle and outbox.
  ReportCommands() {
    states.put(std::make_unique<FileManager>(launcher));
    dispatcher.emplace(app.app().runtime(), CallEnv{states, handle(), app.app().outbox()});
  }
  const AppHandle& handle() { return app.app().call_env().app; }
  fs::path folder() { return handle().paths.downloads_dir.value() / "VELMAR reports"; }

  Settlement call(std::string_view name, const nlohmann::json& args) {
    // value() throws when the dispatch gives no settlement, so a misspelt command name cannot pass
    // unnoticed.
    return app.dispatch(*dispatcher, name, args.dump()).value();
  }
  Settlement reveal(const fs::path& path) { return call("report_reveal", {{"path", path.string()}}); }
  // A path is answered as a JSON string, quoted and escaped, not as bare text.
  std::string path_answer(const fs::path& path) { return nlohmann::json(path.string()).dump(); }

  testing::RunningApp app;
  std::shared_ptr<testing::RecordingLauncher> launcher = std::make_shared<testing::RecordingLauncher>();
  StateRegistry states;
  std::optional<Dispatcher> dispatcher;
};

TEST_F(ReportCommands, ExportWritesUpTo20MiBAndReplacesAnEarlierFile) {
  const std::string largest(max_report_bytes, 'x');
  EXPECT_EQ(call("report_export", {{"fileName", "Too big"}, {"html", largest + "x"}}),
            rejected("The report is larger than 20 MB."));
  // The size is judged before the folder is created, so a refused report leaves nothing on disk.
  EXPECT_FALSE(fs::exists(folder()));

  const fs::path target = folder() / "Q1 review- BTC-USDT.html";
  EXPECT_EQ(call("report_export", {{"fileName", "Q1 review: BTC/USDT.html"}, {"html", largest}}),
            answered(path_answer(target)));
  EXPECT_EQ(fs::file_size(target), max_report_bytes);
  // Asked for without ".html", the name still cleans to the same target, so this export replaces
  // the 20 MiB file.
  EXPECT_EQ(call("report_export", {{"fileName", "Q1 review: BTC/USDT"}, {"html", "<p>again</p>"}}),
            answered(path_answer(target)));
  EXPECT_EQ(support::read_file(target, "test").value(), "<p>again</p>");
  EXPECT_EQ(call("report_export", {{"fileName", " . "}, {"html", "x"}}), rejected("The export needs a file name."));
  // One entry means that no temporary stayed behind and that the refused names created nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(ReportCommands, AFailedExportLeavesTheEarlierFileWhole) {
  ASSERT_TRUE(call("report_export", {{"fileName", "q1"}, {"html", "<p>first</p>"}}).ok);
  const Settlement failed = [&] {
    // The limit lives only inside this lambda, so the checks that follow run without it. 4096
    // bytes against a limit of 1024 make the write itself fail.
    const support::testing::FileSizeLimit limit(1024);
    return call("report_export", {{"fileName", "q1"}, {"html", std::string(4096, 'y')}});
  }();
  EXPECT_EQ(failed, rejected("q1.html could not be written to the reports folder: File too large"));
  EXPECT_EQ(support::read_file(folder() / "q1.html", "test").value(), "<p>first</p>");
  // The temporary of the failed write must be gone as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(ReportCommands, RevealShowsOnlyExportedFiles) {
  // Neither the file nor the folder exists yet; the file is resolved first, so its error is the
  // one reported.
  EXPECT_EQ(reveal(folder() / "q1.html"), rejected("Could not find the file to show: No such file or directory"));
  ASSERT_TRUE(call("report_export", {{"fileName", "q1"}, {"html", "<p>q1</p>"}}).ok);
  // This name begins with the whole name of the reports folder, so a comparison of plain text
  // would take it for a path inside.
  const fs::path sibling = folder().parent_path() / "VELMAR reports old";
  fs::create_directories(sibling);
  support::write_file_atomic(sibling / "q1.html", "x", "test").value();
  // The link lies inside the folder but its target does not, and the target decides.
  fs::create_symlink(sibling / "q1.html", folder() / "link.html");

  const std::string outside = "Only exported reports can be shown.";
  EXPECT_EQ(reveal(folder() / ".." / "VELMAR reports old" / "q1.html"), rejected(outside));
  EXPECT_EQ(reveal(sibling / "q1.html"), rejected(outside));
  EXPECT_EQ(reveal(folder() / "link.html"), rejected(outside));
  EXPECT_EQ(reveal(folder() / ".."), rejected(outside));
  EXPECT_EQ(reveal(folder() / "missing.html"), rejected("Could not find the file to show: No such file or directory"));
  // Resolved only up to the NUL, this would be the folder's "sub".
  fs::create_directories(folder() / "sub");
  // The explicit length of 13 keeps the bytes after the NUL; without it the string would end at
  // "sub/".
  EXPECT_EQ(reveal(folder() / std::string("sub/\0../../..", 13)), rejected(outside));
  // None of the refused paths above may have reached the file manager.
  EXPECT_TRUE(launcher->launches().empty());

  EXPECT_EQ(reveal(folder() / "." / "q1.html"), answered("null"));
  // The folder itself counts as inside, so it can be shown too.
  EXPECT_EQ(reveal(folder()), answered("null"));
  const auto launches = launcher->launches();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].program, "/usr/bin/gdbus");
  EXPECT_EQ(launches[0].args.at(8), "['" + file_uri(folder() / "q1.html") + "']");
  EXPECT_EQ(launches[1].args.at(8), "['" + file_uri(folder()) + "']");

  // With both programs refused, the launch error becomes the command's answer.
  launcher->refuse("/usr/bin/gdbus");
  launcher->refuse("/usr/bin/xdg-open");
  EXPECT_EQ(reveal(folder() / "q1.html"), rejected("No such file or directory"));
}

TEST_F(ReportCommands, AnUnknownDownloadsFolderIsTheCommandsAnswer) {
  StateRegistry other;
  other.put(std::make_unique<FileManager>(launcher));
  // The Downloads path holds an error instead of a folder, and both commands must pass its text on
  // unchanged.
  const AppHandle lost{AppPaths{fs::path("/unused"), std::unexpected<std::string>("unknown path")}, {}};
  Dispatcher without(app.app().runtime(), CallEnv{other, lost, app.app().outbox()});
  EXPECT_EQ(app.dispatch(without, "report_export", R"({"fileName":"a","html":""})"), rejected("unknown path"));
  EXPECT_EQ(app.dispatch(without, "report_reveal", R"({"path":"/tmp"})"), rejected("unknown path"));
}

TEST_F(ReportCommands, AnExportRemovesTheTemporariesThatCrashedExportsLeft) {
  fs::create_directories(folder() / "keep.tmp");
  fs::create_directories(folder() / ".q1.html.0b6f1c2e-8d1a-4f7e-9a55-2f1e0c3b4d5a.tmp");  // a folder: not ours
  // The second name ends in ".csv" before its UUID: the rule looks at the dots, the UUID and
  // ".tmp", not at the extension of the report.
  const std::vector<std::string> leftovers = {".q1.html.3f0c1b9e-7a2d-4c41-9e8f-0b6a5d4c3b2a.tmp",
                                              ".Q1 review- BTC-USDT.csv.9e8f0b6a-5d4c-4b2a-8c41-3f0c1b9e7a2d.tmp"};
  // Each of these misses the pattern: the first two are shorter than 43 characters, the third
  // lacks the leading dot, and the last has a UUID in capitals.
  const std::vector<std::string> others = {".notes.tmp", ".q1.html.not-a-uuid.tmp", "q1.html.3f0c1b9e-7a2d-4c41-9e8f-0b6a5d4c3b2a.tmp",
                                           ".q1.html.3F0C1B9E-7A2D-4C41-9E8F-0B6A5D4C3B2A.tmp"};
  for (const auto& name : leftovers) std::ofstream(folder() / name) << std::string(1000, 'x');
  for (const auto& name : others) std::ofstream(folder() / name) << "not an export's";
  // The name fits the pattern exactly, but a link is not a regular file, so it must stay.
  fs::create_symlink(folder() / others[0], folder() / ".link.html.1b9e7a2d-0b6a-4c41-9e8f-5d4c3b2a3f0c.tmp");

  ASSERT_TRUE(call("report_export", {{"fileName", "q2"}, {"html", "<p>q2</p>"}}).ok);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so both lists are sorted before they are compared.
  std::ranges::sort(names);
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {".link.html.1b9e7a2d-0b6a-4c41-9e8f-5d4c3b2a3f0c.tmp",
                                   ".q1.html.0b6f1c2e-8d1a-4f7e-9a55-2f1e0c3b4d5a.tmp", "keep.tmp", "q2.html"});
  std::ranges::sort(expected);
  EXPECT_EQ(names, expected);

  // A leftover is put back so that the start-up cleaning is tested by itself, without an export.
  std::ofstream(folder() / leftovers[0]) << "left again";
  remove_export_leftovers(folder());  // what start-up does
  EXPECT_FALSE(fs::exists(folder() / leftovers[0]));
  remove_export_leftovers(folder() / "missing");  // no folder yet: nothing to do
}

TEST(ExportReport, AFullDiskSaysWhatFailedAndKeepsTheEarlierFile) {
  const auto answer = support::testing::on_small_disk([](const fs::path& tmp) {
    const fs::path folder = tmp / "VELMAR reports";
    if (!export_report(folder, "q1.html", "<p>first</p>")) return std::string("setup failed");
    // The disk is filled only after the first export, so that the second one has an earlier file
    // to preserve.
    support::testing::fill_disk(tmp);
    const auto written = export_report(folder, "q1.html", std::string(8192, 'y'));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    // The outcome, the content of the earlier file and the number of files are joined into one
    // string, so a single comparison checks all three.
    return (written ? std::string("written") : written.error()) + "|" + support::read_file(folder / "q1.html", "t").value_or("?") +
           "|" + std::to_string(files);
  });
  if (!answer) GTEST_SKIP() << "no private mount namespace for a small disk";
  EXPECT_EQ(*answer, "q1.html could not be written to the reports folder: No space left on device|<p>first</p>|1");
}

}  // namespace
}  // namespace velmar::app
