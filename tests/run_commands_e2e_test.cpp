// The run and report commands through velmar-page-host, the loopback host with the real core, on
// datasets stored in its data folder: answers, stored runs and the tries journal, a burst of calls
// at once, and a host killed during that burst.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datasets/dataset_store.hpp"
#include "runs/testing/backtest_fixture.hpp"
#include "support/digest.hpp"
#include "support/files.hpp"
#include "support/random.hpp"
#include "support/testing/full_disk.hpp"

// posix_spawn takes the environment as an argument; this hands the host the test's own.
extern char** environ;

namespace velmar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool lower_hex(std::string_view s, std::size_t digits) {
  return s.size() == digits && std::ranges::all_of(s, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct Reply {
  // 0 means that no HTTP answer came; body then holds the client's error text.
  int status = 0;
  std::string body;
  // With exceptions off, a body that is not JSON gives a discarded value, so a comparison fails as
  // an expectation instead of throwing.
  [[nodiscard]] json value() const { return json::parse(body, nullptr, false); }
  [[nodiscard]] bool ok() const { return status == 200; }
};

// A velmar-page-host process on a data folder; it stops when its standard input closes.
class PageHost {
 public:
  PageHost(const fs::path& data, const fs::path& downloads) {
    int in[2], out[2];
    // Close-on-exec keeps the host from inheriting the write end of its own standard input, which
    // would stop it from ever seeing that input close. The dup2 actions below clear the flag on
    // the two descriptors it does need.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    // argv points into these strings, so they must stay alive and unmoved until the spawn returns;
    // that is why the list is complete before the first pointer is taken.
    std::vector<std::string> owned{VELMAR_PAGE_HOST, "--data-dir", data.string(), "--downloads-dir", downloads.string()};
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Returns the error number itself. The path is not searched for in PATH, so VELMAR_PAGE_HOST
    // must name the file.
    const int spawned = ::posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ);
    // The child has its own copies now. Closing out[1] here lets first_line see end of file at
    // once if the host exits without printing; with it open, the read would sit until the poll
    // times out.
    posix_spawn_file_actions_destroy(&files);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    if (spawned != 0) throw std::runtime_error("velmar-page-host did not start");
    const std::string line = first_line(out[0]);
    ::close(out[0]);
    // http://127.0.0.1:PORT/?token=TOKEN
    const std::string_view head = "http://127.0.0.1:", mid = "/?token=";
    // For port 40123 the head takes 17 characters, so at is 22, the port is the 5 characters from
    // 17, and the token is the 64 from 30 to the end. The npos test stands before the token test
    // because the token's position is computed from at.
    const std::size_t at = line.find(mid);
    if (!line.starts_with(head) || at == std::string::npos || !lower_hex(std::string_view(line).substr(at + mid.size()), 64))
      throw std::runtime_error("unexpected first line: " + line);
    port_ = std::stoi(line.substr(head.size(), at - head.size()));
    token_ = line.substr(at + mid.size());
  }
  ~PageHost() {
    // Closing comes before waiting, because the host runs until its input closes. After kill9,
    // pid_ is -1 and there is nothing left to wait for.
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // A copy would close the same descriptor and wait for the same process a second time.
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  Reply call(std::string_view name, const json& args) const {
    // Each call opens its own connection; burst uses post directly to keep one open over many
    // calls.
    httplib::Client c = client();
    return post(c, token_, name, args);
  }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    // A call gives up with status 0 after 120 seconds without data to read.
    c.set_read_timeout(120, 0);
    c.set_write_timeout(60, 0);
    return c;
  }
  [[nodiscard]] const std::string& token() const { return token_; }
  static Reply post(httplib::Client& client, const std::string& token, std::string_view name, const json& args) {
    auto r = client.Post("/ipc/" + std::string(name), {{"X-Velmar-Token", token}}, args.dump(), "application/json");
    if (!r) return Reply{0, "no answer: " + httplib::to_string(r.error())};
    return Reply{r->status, r->body};
  }

  // SIGKILL cannot be caught, so the host gets no chance to finish a write. Waiting for it here
  // means that it is gone before the caller starts another host on the same folder.
  void kill9() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // Reads one byte at a time until the newline. The 10 seconds apply to each byte, not to the
  // whole line; on a timeout or end of file the partial line is returned, and the constructor's
  // checks refuse it.
  static std::string first_line(int fd) {
    std::string line;
    char c = 0;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 10'000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
  std::string token_;
};

const runs::testing::GraphBuilder& strategy() {
  // Built on first use and shared by the tests in this process.
  static const runs::testing::GraphBuilder g =
      runs::testing::rsi_sma_strategy({{"stop_loss_pct", 1.5}, {"take_profit_pct", 3}, {"trailing_stop_pct", 1}});
  return g;
}
json graph_value() { return json::parse(strategy().graph().serialize()); }
const json settings = {{"initialCapital", 10000}, {"feePct", 0.1}, {"slippagePct", 0.05}};

class RunCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const datasets::ImportSpec spec{"BTCUSDT", "Example Exchange", "BTC", "USDT", 3600,
                                    datasets::TimestampFormat::unix_millis, "e2e"};
    // Stored through the library before the host starts, so each test has the id and the candles
    // at hand without an import call.
    auto stored = datasets::store_dataset(root(), runs::testing::swinging_csv(600, 3600), "swing.csv", spec);
    ASSERT_TRUE(stored) << stored.error().display();
    dataset = *stored;
    host = std::make_unique<PageHost>(dir / "data", dir / "downloads");
  }
  void TearDown() override {
    // The host must have ended before its folder is removed, or it could still be writing there.
    host.reset();
    fs::remove_all(dir);
  }

  fs::path root() const { return dir / "data" / "datasets"; }
  fs::path journal() const { return root() / "runs" / "tries.jsonl"; }
  std::string stored_run(std::string_view run_id) const {
    // A missing file reads as empty text, whose hash matches no run id, so callers see a failed
    // comparison.
    return support::read_file(root() / "runs" / (std::string(run_id) + ".json"), "test").value_or("");
  }
  // The whole lines of the journal, each read as JSON (null where a line does not read), and
  // whether its last line is unfinished.
  std::pair<std::vector<json>, bool> journal_lines() const {
    const std::string text = support::read_file(journal(), "test").value_or("");
    std::vector<json> lines;
    std::istringstream in(text);
    // getline also yields a tail without a newline. Two whole lines followed by half of one give
    // three entries, the last usually unreadable, with unfinished true; a missing journal gives no
    // entries and false.
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line, nullptr, false));
    const bool unfinished = !text.empty() && text.back() != '\n';
    return {lines, unfinished};
  }
  json backtest_args(std::optional<std::string> strategy_id = std::nullopt) const {
    json args = {{"graph", graph_value()}, {"datasetId", dataset.manifest.id}, {"settings", settings}};
    // Without an id the key is left out altogether rather than sent as null.
    if (strategy_id) args["strategyId"] = *strategy_id;
    return args;
  }
  // A stored run answered: its id hashes the stored bytes, which hold no "runId" and are the
  // answer without it.
  void expect_stored(const Reply& reply) const {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(reply.ok()) << reply.body.substr(0, 300);
    json answer = reply.value();
    const std::string run_id = answer["runId"];
    const std::string bytes = stored_run(run_id);
    EXPECT_EQ(support::sha256_hex(bytes), run_id);
    // The id is the hash of the bytes, so the bytes cannot contain it; the host adds it to the
    // answer alone.
    EXPECT_EQ(bytes.find("\"runId\""), std::string::npos);
    answer.erase("runId");
    // Compared as JSON values, so spacing and key order do not matter. Any "tries" in the answer
    // must be in the stored file too.
    EXPECT_EQ(json::parse(bytes), answer);
  }

  // A new folder for each test, so tests that run at the same time do not share a store.
  fs::path dir = fs::temp_directory_path() / ("velmar-run-commands-" + support::uuid_v4());
  datasets::Dataset dataset;
  std::unique_ptr<PageHost> host;
};

TEST_F(RunCommands, ABacktestIsStoredAndJournaledOnlyWithAStrategy) {
  const Reply plain = host->call("strategy_backtest_csv", backtest_args());
  expect_stored(plain);
  const json report = plain.value();
  EXPECT_FALSE(report.contains("tries"));
  // Spelled out here, so it has to change along with the app's version.
  EXPECT_EQ(report["appVersion"], "0.16.2");
  EXPECT_TRUE(lower_hex(report["buildCommit"].get<std::string>(), 40)) << report["buildCommit"];
  EXPECT_EQ(report["eventContext"]["status"], "unavailable");
  EXPECT_GT(report["trades"].size(), 0u);
  EXPECT_FALSE(fs::exists(journal()));
  // A null strategyId counts as none. Comparing whole bodies also requires equal input to give
  // equal bytes, so a time or random value in the report would break this.
  json with_null = backtest_args();
  with_null["strategyId"] = nullptr;
  EXPECT_EQ(host->call("strategy_backtest_csv", with_null).body, plain.body);

  // The same backtest twice: tries.runs goes from 1 to 2 and the journal grows by one line each
  // time. As the count is part of the stored report, the two runs get different ids.
  for (int run = 1; run <= 2; ++run) {
    const Reply tried = host->call("strategy_backtest_csv", backtest_args("env-1"));
    expect_stored(tried);
    const json answer = tried.value();
    EXPECT_EQ(answer["tries"]["runs"], run);
    const auto [lines, unfinished] = journal_lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(run));
    EXPECT_FALSE(unfinished);
    EXPECT_EQ(lines.back()["runId"], answer["runId"]);
    EXPECT_EQ(lines.back()["strategy"], "env-1");
    // A restored run is the answer, runId included.
    EXPECT_EQ(host->call("strategy_run_load", {{"runId", answer["runId"]}}).body, tried.body);
  }
}

TEST_F(RunCommands, ADatasetImportedThroughTheHostRunsAndCountsItsOwnTries) {
  // A try by the same strategy on the first dataset, so that a count kept by strategy alone would
  // show 2 below instead of 1.
  ASSERT_TRUE(host->call("strategy_backtest_csv", backtest_args("env-1")).ok());
  const Reply imported = host->call("dataset_import", {{"csv", runs::testing::swinging_csv(400, 3600)},
                                                       {"fileName", "eth.csv"},
                                                       {"spec",
                                                        {{"symbol", "ETHUSDT"},
                                                         {"venue", "Example Exchange"},
                                                         {"baseCurrency", "ETH"},
                                                         {"quoteCurrency", "USDT"},
                                                         {"intervalSeconds", 3600},
                                                         {"timestampFormat", "unix_millis"},
                                                         {"source", "e2e"}}}});
  ASSERT_TRUE(imported.ok()) << imported.body;
  json args = backtest_args("env-1");
  args["datasetId"] = imported.value()["id"];
  const Reply run = host->call("strategy_backtest_csv", args);
  expect_stored(run);
  EXPECT_EQ(run.value()["tries"]["market"], "ETHUSDT 1h");
  EXPECT_EQ(run.value()["tries"]["runs"], 1);  // the try on BTCUSDT is another market's
  // Both markets share one journal; only the counting tells them apart.
  EXPECT_EQ(journal_lines().first.size(), 2u);
}

TEST_F(RunCommands, SignalsAblationCalculationAndReplay) {
  std::string signals = "time,entry:dip,exit:rise\n";
  // Entries fall on bars 0, 9, 18 and so on, exits four bars later on 4, 13, 22. The times come
  // from the stored candles, so each row meets a bar of the dataset.
  for (std::size_t i = 0; i < dataset.candles.size(); ++i)
    signals += std::to_string(dataset.candles[i].open_time) + (i % 9 == 0 ? ",1" : ",0") + (i % 9 == 4 ? ",1\n" : ",0\n");
  // The settings go as an array here, in the order capital, fee, slippage, which the host accepts
  // as well as the object form.
  for (bool ablation : {false, true}) {
    const Reply run = host->call("strategy_signals_csv", {{"signals", signals},
                                                          {"fileName", "dips.csv"},
                                                          {"datasetId", dataset.manifest.id},
                                                          {"settings", json::array({10000, 0.1, 0.05})},
                                                          {"ablation", ablation},
                                                          {"strategyId", "env-signals"}});
    expect_stored(run);
    const json report = run.value();
    EXPECT_EQ(report["executionMode"], "backtest_signals_long_v1");
    EXPECT_EQ(report.contains("ablation"), ablation);
    // The journal knows a signals strategy by the hash of its file, so both passes leave the same
    // signature.
    EXPECT_EQ(journal_lines().first.back()["signature"], "signals:" + report["signalsFile"]["sha256"].get<std::string>());
  }
  // Unlike strategyId, ablation may not be left out. A refusal's body is a JSON string, so value()
  // compares directly with the text.
  EXPECT_EQ(host->call("strategy_signals_csv", {{"signals", signals},
                                                {"fileName", "dips.csv"},
                                                {"datasetId", dataset.manifest.id},
                                                {"settings", settings}})
                .value(),
            "invalid args `ablation` for command `strategy_signals_csv`: command strategy_signals_csv missing required "
            "key ablation");

  const Reply ablation = host->call("strategy_ablation_csv", backtest_args("env-1"));
  expect_stored(ablation);
  EXPECT_TRUE(ablation.value().contains("ablation"));

  const Reply calculation = host->call("strategy_run_csv", {{"graph", graph_value()}, {"datasetId", dataset.manifest.id}});
  expect_stored(calculation);
  EXPECT_EQ(calculation.value()["executionMode"], "batch_csv_close_v1");
  // The refused call and the calculation, which has no strategyId, add no line.
  EXPECT_EQ(journal_lines().first.size(), 3u);  // two signals runs and the ablation

  // at(0) throws when the report has no trades, which fails the test here rather than in the
  // replay.
  const json trade = ablation.value()["trades"].at(0);
  json replay = {{"graph", graph_value()},
                 {"world", nullptr},
                 {"datasetId", dataset.manifest.id},
                 {"entryBar", trade["entryBar"]},
                 {"exitBar", trade["exitBar"]},
                 {"exitReason", trade["exitReason"]}};
  const Reply sided = host->call("strategy_trade_replay", replay);
  ASSERT_TRUE(sided.ok()) << sided.body;
  EXPECT_EQ(sided.value()["sides"].size(), 2u);
  // Without a graph the replay still answers, but with no sides.
  replay["graph"] = nullptr;
  const Reply bare = host->call("strategy_trade_replay", replay);
  ASSERT_TRUE(bare.ok()) << bare.body;
  EXPECT_EQ(bare.value()["sides"], json::array());
  // One past the last bar's index, the smallest exit that is out of range.
  replay["exitBar"] = dataset.candles.size();
  EXPECT_EQ(host->call("strategy_trade_replay", replay).value(),
            "replay_trade: This trade does not belong to this data. Run the backtest again.");
  // exitBar is still out of range, so this message shows that the arguments are read before the
  // trade is checked against the data.
  replay["entryBar"] = -1;
  EXPECT_EQ(host->call("strategy_trade_replay", replay).value(),
            "invalid args `entryBar` for command `strategy_trade_replay`: invalid value: integer `-1`, expected u64");
}

TEST_F(RunCommands, RefusalsComeBeforeAnyWork) {
  // Each case puts right what the one before broke, so a single argument is wrong at a time and
  // each message has one cause.
  json args = backtest_args("env-1");
  args.erase("settings");
  EXPECT_EQ(host->call("strategy_backtest_csv", args).value(),
            "invalid args `settings` for command `strategy_backtest_csv`: command strategy_backtest_csv missing "
            "required key settings");
  // holdoutPct may be left out, as the shared settings do, but null is refused.
  args["settings"] = {{"initialCapital", 10000}, {"feePct", 0.1}, {"slippagePct", 0.05}, {"holdoutPct", nullptr}};
  EXPECT_EQ(host->call("strategy_ablation_csv", args).value(),
            "invalid args `settings` for command `strategy_ablation_csv`: invalid type: null, expected f64");
  args["settings"] = settings;
  args["datasetId"] = std::string(63, 'a');
  EXPECT_EQ(host->call("strategy_backtest_csv", args).value(), "dataset_id: Invalid dataset identifier.");
  args["datasetId"] = dataset.manifest.id;
  args["settings"] = {{"initialCapital", 0}, {"feePct", 0.1}, {"slippagePct", 0.05}};
  EXPECT_EQ(host->call("strategy_backtest_csv", args).value(),
            "invalid_capital: Initial capital must be between 1 and 1e12.");
  args["settings"] = settings;
  args["strategyId"] = "env\t1";
  EXPECT_EQ(host->call("strategy_backtest_csv", args).value(), "strategy_id: Unknown strategy.");
  // Well formed but not stored, so the lookup itself has to answer.
  EXPECT_EQ(host->call("strategy_run_load", {{"runId", std::string(64, 'f')}}).value(),
            "run_missing: This run is no longer stored.");
  // None of the refusals, nor the failed load, may have created the runs folder.
  EXPECT_FALSE(fs::exists(root() / "runs"));
}

TEST_F(RunCommands, AFailedJournalAppendLeavesTheReportStored) {
  // A journal that reads, but whose next line passes the file size limit the host is started with.
  fs::create_directories(root() / "runs");
  // 4,194,304 spaces and a newline make 4,194,305 bytes. The line ends properly and holds no try,
  // so the count below still starts from zero.
  const std::string blank_line = std::string(4 << 20, ' ') + "\n";
  std::ofstream(journal(), std::ios::binary) << blank_line;
  // A running host would not take on the new limit, so it is stopped and another is started under
  // it.
  host.reset();
  {
    // The limit equals the journal's size, so even one more byte fails, while a report in a file
    // of its own fits as long as it is smaller than that.
    const support::testing::FileSizeLimit limit(blank_line.size());  // inherited by the host
    host = std::make_unique<PageHost>(dir / "data", dir / "downloads");
  }

  const Reply failed = host->call("strategy_backtest_csv", backtest_args("env-1"));
  EXPECT_EQ(failed.value(), "dataset_storage: The try could not be added to the tries journal: File too large");
  // The journal's extension is .jsonl, so only the report is collected.
  std::vector<std::string> ids;
  for (const auto& entry : fs::directory_iterator(root() / "runs"))
    if (entry.path().extension() == ".json") ids.push_back(entry.path().stem().string());
  ASSERT_EQ(ids.size(), 1u);
  const Reply loaded = host->call("strategy_run_load", {{"runId", ids[0]}});
  ASSERT_TRUE(loaded.ok()) << loaded.body;
  // The report counts its own try although the journal line failed: it is stored, with the count
  // in it, before the append.
  EXPECT_EQ(loaded.value()["tries"]["runs"], 1);
}

// Backtests of one strategy and report exports, all called at once, the way the page's browser
// carries them: over six kept-alive connections. The runs answered, in call order.
std::vector<std::string> burst(const PageHost& host, const json& backtest, int count, std::atomic<int>& answered) {
  constexpr int kConnections = 6;
  // Sized up front, and each index is written by one thread only, so no lock is needed. A failed
  // backtest leaves its place empty.
  std::vector<std::string> run_ids(count);
  std::atomic<int> next = 0;
  std::vector<std::thread> connections;
  for (int c = 0; c < kConnections; ++c) {
    connections.emplace_back([&] {
      // One client for each thread gives one connection for each thread.
      httplib::Client client = host.client();
      client.set_keep_alive(true);
      // The shared counter hands each index to one thread. Each thread draws one number too many
      // before it stops, so a count of 100 leaves next at 106.
      for (int i = next++; i < count; i = next++) {
        const Reply run = PageHost::post(client, host.token(), "strategy_backtest_csv", backtest);
        if (run.ok()) run_ids[i] = run.value()["runId"];
        // Ten file names serve all the exports, so 100 calls write each file ten times, possibly
        // at the same moment.
        const Reply exported = PageHost::post(client, host.token(), "report_export",
                                              {{"fileName", "run " + std::to_string(i % 10)},
                                               {"html", "<p>" + std::string(20'000, 'x') + "</p>"}});
        if (run.ok() && exported.ok()) ++answered;
      }
    });
  }
  // The threads hold references to this function's locals, so they must end before it returns.
  for (auto& c : connections) c.join();
  return run_ids;
}

TEST_F(RunCommands, ABurstOfCallsAllAnswerAndEachRunIsStoredAndJournaledOnce) {
  std::atomic<int> answered = 0;
  const std::vector<std::string> run_ids = burst(*host, backtest_args("env-burst"), 100, answered);
  EXPECT_EQ(answered, 100);
  // A call that failed left an empty id, which no hash equals, so it shows up here too.
  for (const auto& id : run_ids) EXPECT_EQ(support::sha256_hex(stored_run(id)), id);
  const auto [lines, unfinished] = journal_lines();
  EXPECT_FALSE(unfinished);
  ASSERT_EQ(lines.size(), 100u);
  // Multisets, because calls at once are journaled in no fixed order, yet a line written twice or
  // left out must still show.
  std::multiset<std::string> journaled, answers(run_ids.begin(), run_ids.end());
  for (const json& line : lines) journaled.insert(line.value("runId", ""));
  EXPECT_EQ(journaled, answers);
  // 3 characters of opening tag, 20,000 of text and 4 of closing tag make 20,007 bytes; a cut or
  // doubled write would change the size.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(fs::file_size(dir / "downloads" / "VELMAR reports" / ("run " + std::to_string(i) + ".html")), 20'007u);
}

TEST_F(RunCommands, AHostKilledDuringABurstLeavesARunStoreThatLoads) {
  std::atomic<int> answered = 0;
  std::thread calls([&] { burst(*host, backtest_args("env-burst"), 100, answered); });
  // Waits until ten pairs of calls have been answered, or at most about 2000 times 5 ms, 10
  // seconds, so that the kill lands with runs already stored.
  for (int i = 0; i < 2000 && answered < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  host->kill9();
  // The burst still uses the old PageHost, which the assignment below destroys, so it has to end
  // first. With the host dead, its remaining calls fail with status 0.
  calls.join();

  host = std::make_unique<PageHost>(dir / "data", dir / "downloads");
  std::size_t runs = 0;
  for (const auto& entry : fs::directory_iterator(root() / "runs")) {
    const std::string name = entry.path().filename().string();
    // Only names of 64 hexadecimal digits with .json are runs; the journal and anything a cut
    // write left under another name are passed over.
    if (entry.path().extension() != ".json" || !lower_hex(entry.path().stem().string(), 64)) continue;
    ++runs;
    const Reply loaded = host->call("strategy_run_load", {{"runId", entry.path().stem().string()}});
    EXPECT_TRUE(loaded.ok()) << name << ": " << loaded.body.substr(0, 200);
  }
  // Without this, a folder with no runs would pass the loop unchecked.
  EXPECT_GT(runs, 0u);
  const auto [lines, unfinished] = journal_lines();
  // Leaves out a cut last line: with 12 entries and the last unfinished, 0 to 10 are checked.
  // Adding on the left avoids subtracting from an unsigned size of 0.
  for (std::size_t i = 0; i + (unfinished ? 1 : 0) < lines.size(); ++i) EXPECT_TRUE(lines[i].is_object()) << i;

  // The journal goes on: an unfinished last line is ended, and the next try is counted.
  const Reply next = host->call("strategy_backtest_csv", backtest_args("env-burst"));
  expect_stored(next);
  const auto [after, still_unfinished] = journal_lines();
  EXPECT_FALSE(still_unfinished);
  EXPECT_EQ(after.back()["runId"], next.value()["runId"]);
  std::size_t counted = 0;
  // A line cut by the kill may remain in the journal as unreadable text; it is no object, so
  // neither this count nor the host's takes it as a try.
  for (const json& line : after) counted += line.is_object() ? 1 : 0;
  EXPECT_EQ(next.value()["tries"]["runs"], counted);
}

}  // namespace
}  // namespace velmar
