// The dataset commands through the loopback host, against the loopback fake of the exchange.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/host/loopback/loopback_host.hpp"
#include "app/states/datasets_state.hpp"
#include "binance/utc_calendar.hpp"
#include "datasets/dataset_store.hpp"
#include "fake_candles.hpp"
#include "fake_exchange.hpp"
#include "support/clock.hpp"
#include "support/files.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Milliseconds in one hour, the step between 1h candles.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kJanuary1 = 1'704'067'200'000;  // 2024-01-01 00:00 UTC
// 91 days after kJanuary1 (31 + 29 + 31, as 2024 is a leap year). It is the exclusive end of a
// download that runs through 2024-03-31.
constexpr std::int64_t kApril1 = 1'711'929'600'000;

// Names a folder without creating it. The process id separates test processes that run at once,
// and the counter separates the tests within one process.
fs::path fresh_folder() {
  static int counter = 0;
  return fs::temp_directory_path() /
         ("velmar-dataset-commands-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// An application behind the loopback host, its services at the fake exchange.
class DatasetCommands : public ::testing::Test {
 protected:
  // Both exchange addresses point at the fake. The data folder can be replaced by an error, which
  // WithoutDataFolder uses.
  explicit DatasetCommands(FolderOrError data = FolderOrError(fresh_folder() / "data"))
      : app_(AppHandle{AppPaths{data, fs::temp_directory_path()},
                       ServiceEndpoints{exchange_.base_url(), exchange_.base_url(), "", ""}},
             2) {
    // Port 0 lets the system pick a free port, so parallel test runs do not collide; call() asks
    // the host which one it got.
    auto started = LoopbackHost::start(app_, {.port = 0, .assets = nullptr});
    EXPECT_TRUE(started) << started.error();
    host_ = std::move(*started);
    app_.outbox().attach(host_.get());
    app_.setup();
    // The host runs on its own thread because call() blocks the test's thread until the answer
    // comes.
    loop_ = std::thread([this] { host_->run(); });
    // Without a data folder root_ stays empty, which tells the destructor that there is nothing to
    // remove.
    if (data) root_ = *data / "datasets";
  }
  // The loop must end and be joined first, since destroying a running std::thread ends the
  // process. The outbox then lets go of the host before the host is destroyed.
  ~DatasetCommands() override {
    host_->quit();
    loop_.join();
    app_.outbox().attach(nullptr);
    // root_ is <fresh folder>/data/datasets, so two steps up is the folder made for this test.
    if (!root_.empty()) fs::remove_all(root_.parent_path().parent_path());
  }

  // The status and the body of POST /ipc/{name}.
  std::pair<int, std::string> call(std::string_view name, const std::string& args) {
    httplib::Client client("127.0.0.1", host_->port());
    // A download finishes within the one request, so the client waits up to 30 seconds for it.
    client.set_read_timeout(30, 0);
    auto res = client.Post("/ipc/" + std::string(name), {{"X-Velmar-Token", host_->token().text()}}, args,
                           "application/json");
    // Status 0 matches neither 200 nor 400, so a lost connection fails the test in answer() and in
    // rejection() alike.
    if (!res) return {0, "no answer"};
    return {res->status, res->body};
  }
  // The answer's JSON text; a rejection fails the test.
  std::string answer(std::string_view name, const std::string& args) {
    auto [status, body] = call(name, args);
    EXPECT_EQ(status, 200) << name << ": " << body;
    return body;
  }
  // The rejection text; an answer fails the test.
  std::string rejection(std::string_view name, const std::string& args) {
    auto [status, body] = call(name, args);
    EXPECT_EQ(status, 400) << name << ": " << body;
    // A rejection's body is a JSON string and is unquoted here. With another status the raw body
    // is returned, so the comparison that follows shows what came instead.
    return status == 400 ? json::parse(body).get<std::string>() : body;
  }
  std::string download(std::string_view from, std::string_view to, std::string_view symbol = "BTCUSDT",
                       std::string_view interval = "1h") {
    return json{{"request", {{"symbol", symbol}, {"interval", interval}, {"from", from}, {"to", to}}}}.dump();
  }

  // Declared before app_, because members are built in this order and app_ takes its service
  // addresses from the running fake.
  fakes::FakeExchange exchange_;
  Application app_;
  std::unique_ptr<LoopbackHost> host_;
  std::thread loop_;
  fs::path root_;
};

// The CSV a download should store for hours from `from` up to but not including `to`, built from
// the same fake candles the exchange serves.
std::string expected_csv(std::int64_t from, std::int64_t to) {
  std::string csv = "timestamp,open,high,low,close,volume\n";
  for (std::int64_t t = from; t < to; t += kHour) csv += fakes::import_line(fakes::fake_candle("BTCUSDT", t)) + "\n";
  return csv;
}

// Takes one quarter through download, listing and closes, then downloads it again to show that the
// same content gives the same dataset.
TEST_F(DatasetCommands, ADownloadIsStoredExactlyThenListedAndItsClosesAnswered) {
  const std::string manifest_text = answer("dataset_download_binance", download("2024-01-01", "2024-03-31"));
  const json manifest = json::parse(manifest_text);
  // The key order is checked on the text, because a parsed JSON object no longer keeps it.
  EXPECT_TRUE(manifest_text.starts_with(R"({"contentSha256":")")) << manifest_text;
  EXPECT_EQ(manifest["fileName"], "BTCUSDT-1h-2024-01-01_2024-03-31.csv");
  EXPECT_EQ(manifest["spec"].dump(),
            R"({"baseCurrency":"BTC","intervalSeconds":3600,"quoteCurrency":"USDT",)"
            R"("source":"Binance public data (127.0.0.1), spot klines, SHA-256 verified","symbol":"BTCUSDT",)"
            R"("timestampFormat":"unix_millis","venue":"Binance"})");
  // 31 + 29 + 31 days of 24 hours make 2184 rows.
  EXPECT_EQ(manifest["rows"], 91 * 24);
  EXPECT_EQ(manifest["firstTimestamp"], kJanuary1);
  // The last candle opens at 23:00 on 2024-03-31, one hour before the exclusive end.
  EXPECT_EQ(manifest["lastTimestamp"], kApril1 - kHour);
  EXPECT_EQ(manifest["state"], "imported_test");
  const std::string id = manifest["id"];
  EXPECT_EQ(support::read_file(root_ / id / "original.csv", "io"), expected_csv(kJanuary1, kApril1));

  // The listing repeats the download's answer byte for byte.
  EXPECT_EQ(answer("dataset_list", "{}"), "[" + manifest_text + "]");
  const std::string closes_text = answer("dataset_closes", json{{"datasetId", id}}.dump());
  EXPECT_TRUE(closes_text.starts_with(R"({"closes":[)")) << closes_text.substr(0, 40);
  const json closes = json::parse(closes_text);
  EXPECT_EQ(closes["datasetId"], id);
  ASSERT_EQ(closes["timestamps"].size(), 91u * 24);
  ASSERT_EQ(closes["closes"].size(), 91u * 24);
  // The first row, one in the middle, and the last, 2183, of the 2184 rows.
  for (std::size_t i : {std::size_t{0}, std::size_t{1000}, std::size_t{2183}}) {
    const auto candle = fakes::fake_candle("BTCUSDT", kJanuary1 + static_cast<std::int64_t>(i) * kHour);
    EXPECT_EQ(closes["timestamps"][i], candle.open_time);
    // The fake keeps prices in hundredths, so its close goes through text to the same double that
    // the stored CSV gives.
    EXPECT_EQ(closes["closes"][i], std::stod(fakes::hundredths_text(candle.close)));
  }
  EXPECT_EQ(answer("dataset_download_binance", download("2024-01-01", "2024-03-31")), manifest_text)
      << "the same download is the same dataset";
  EXPECT_EQ(json::parse(answer("dataset_list", "{}")).size(), 1u);
}

// Covers refusals made by the download itself, which are the bare message, and refusals of
// malformed arguments, which carry the command and argument as a prefix.
TEST_F(DatasetCommands, ADownloadRefusesWithTheMessageAloneAndTheBoundaryWithItsText) {
  // January stays available, so the three-month request fails on February, the first month that is
  // missing.
  exchange_.set_switches({.archives = {{"BTCUSDT-1h-2024-02", {.missing = true}}}});
  const binance::Day today = binance::day_of_millis(support::SystemClock().now_millis());
  const std::string boundary = "invalid args `request` for command `dataset_download_binance`: ";
  struct Case {
    std::string args;
    std::string rejection;
  };
  // The 1m range covers 31 + 29 + 10 = 70 days of 1440 candles, 100800 in all, while 69 days make
  // 99360 and fit. It is refused for its size although February is missing too, so the size is
  // checked first. The lower-case pair given as an array shows that arrays are accepted and that
  // the symbol is put in capitals.
  const std::vector<Case> cases = {
      {download("2024-03-02", "2024-03-01"), "From must be on or before To."},
      {download("2024-01-01", binance::format_date(today)),
       "Binance publishes each day after it ends (UTC). The latest day available is " +
           binance::format_date(today - std::chrono::days(1)) + "."},
      {download("2024-01-01", "2024-03-31"),
       "Binance has no BTCUSDT 1h candles for 2024-02. Check the pair name, or choose dates when it was trading."},
      {download("2024-01-01", "2024-03-10", "BTCUSDT", "1m"),
       "That range has 100800 1m candles, and a dataset holds up to 100000. At 1m choose at most 69 days, or a longer "
       "interval."},
      {R"({"request":["btcusdt","1h","2024-03-01","2024-03-02"]})",
       "Binance has no BTCUSDT 1h candles for 2024-03. Check the pair name, or choose dates when it was trading."},
      {"{}", boundary + "command dataset_download_binance missing required key request"},
      {R"({"request":{"symbol":"BTCUSDT","interval":"1h","from":"2024-01-01"}})", boundary + "missing field `to`"},
      {R"({"request":{"symbol":"BTCUSDT","interval":"1h","from":"2024-01-01","to":"2024-01-02","symbols":"X"}})",
       boundary + "unknown field `symbols`, expected one of `symbol`, `interval`, `from`, `to`"},
      {R"({"request":["BTCUSDT","1h","2024-01-01"]})",
       boundary + "invalid length 3, expected struct Request with 4 elements"},
      {R"({"request":["BTCUSDT","1h","2024-01-01","2024-01-02","x"]})",
       boundary + "invalid length 5, expected fewer elements in array"},
      {R"({"request":"BTCUSDT"})", boundary + R"(invalid type: string "BTCUSDT", expected struct Request)"},
      {R"({"request":{"symbol":1,"interval":"1h","from":"2024-01-01","to":"2024-01-02"}})",
       boundary + "invalid type: integer `1`, expected a string"},
  };
  // Adds March to the missing archives and leaves February's switch in place.
  exchange_.change([](fakes::ArchiveSwitches& s) { s.archives["BTCUSDT-1h-2024-03"].missing = true; });
  for (const Case& c : cases) EXPECT_EQ(rejection("dataset_download_binance", c.args), c.rejection) << c.args;
  EXPECT_EQ(answer("dataset_list", "{}"), "[]");
  // The datasets folder itself is absent, so a refused download does not even create it.
  EXPECT_FALSE(fs::exists(root_)) << "a failed download writes nothing";
}

// Rows are 60,000 ms apart to match the 60-second interval of spec_of(). The volume of 10 ends
// each row, which the damage step in the listing test relies on.
std::string small_csv(int rows, std::int64_t first = kJanuary1) {
  std::string csv = "timestamp,open,high,low,close,volume\n";
  for (int i = 0; i < rows; ++i) csv += std::to_string(first + i * 60'000) + ",1.5,2.5,1.0,2.0,10\n";
  return csv;
}

json spec_of(std::string_view symbol) {
  return {{"symbol", symbol},   {"venue", "UNVERIFIED"},       {"baseCurrency", "BTC"},
          {"quoteCurrency", "USDT"}, {"intervalSeconds", 60}, {"timestampFormat", "unix_millis"},
          {"source", "User-provided CSV, origin unverified"}};
}

std::string import_args(const std::string& csv, const json& spec, std::string_view file_name = "btc.csv") {
  return json{{"csv", csv}, {"fileName", file_name}, {"spec", spec}}.dump();
}

// One spec written as an object, as an array and with its format as a map must give one dataset.
// Each broken spec must give its exact error.
TEST_F(DatasetCommands, ImportReadsTheSpecStrictlyAndAnswersStoreErrorsWithTheirCode) {
  const std::string stored = answer("dataset_import", import_args(small_csv(3), spec_of("BTCUSDT")));
  EXPECT_EQ(answer("dataset_import", import_args(small_csv(3), spec_of("BTCUSDT"))), stored);
  // The braces make a JSON array here, since the elements are not pairs that start with a string.
  // The values follow the order of the spec's fields.
  const json array_spec = {"BTCUSDT", "UNVERIFIED", "BTC", "USDT", 60, "unix_millis", "User-provided CSV, origin unverified"};
  EXPECT_EQ(answer("dataset_import", import_args(small_csv(3), array_spec)), stored);
  json unit_variant = spec_of("BTCUSDT");
  // A format without data may also be written as a map with one key and a null value:
  // {"unix_millis":null}.
  unit_variant["timestampFormat"] = {{"unix_millis", nullptr}};
  EXPECT_EQ(answer("dataset_import", import_args(small_csv(3), unit_variant)), stored);
  EXPECT_EQ(json::parse(answer("dataset_list", "{}")).size(), 1u);

  // Replaces one field of a valid spec, or adds it when the name is unknown, as with "interval".
  const auto with = [](std::string_view key, json value) {
    json spec = spec_of("BTCUSDT");
    spec[std::string(key)] = std::move(value);
    return spec;
  };
  json without_symbol = spec_of("BTCUSDT");
  without_symbol.erase("symbol");
  // A well-formed spec that does not fit the CSV, whose timestamps are in milliseconds. The import
  // therefore fails on a row and not on the spec.
  const json rfc_spec = {"BTCUSDT", "UNVERIFIED", "BTC", "USDT", 60, "rfc3339", "User-provided CSV, origin unverified"};
  struct Case {
    std::string args;
    std::string rejection;
  };
  // 4294967296 is 2^32, one more than a u32 can hold. 60.0 is refused although it is a whole
  // number, because it is written as floating point. The last case lacks the spec key itself, so
  // it fails at the boundary and has the prefix that the others lack.
  const std::vector<Case> cases = {
      {import_args(small_csv(3), with("interval", 60)),
       "unknown field `interval`, expected one of `symbol`, `venue`, `baseCurrency`, `quoteCurrency`, "
       "`intervalSeconds`, `timestampFormat`, `source`"},
      {import_args(small_csv(3), without_symbol), "missing field `symbol`"},
      {import_args(small_csv(3), with("timestampFormat", "RFC3339")),
       "unknown variant `RFC3339`, expected `unix_millis` or `rfc3339`"},
      {import_args(small_csv(3), with("timestampFormat", 1)), "invalid type: integer `1`, expected string or map"},
      {import_args(small_csv(3), with("intervalSeconds", 4294967296)),
       "invalid value: integer `4294967296`, expected u32"},
      {import_args(small_csv(3), with("intervalSeconds", 60.0)), "invalid type: floating point `60.0`, expected u32"},
      {import_args(small_csv(3), json::array({"BTCUSDT", "UNVERIFIED"})),
       "invalid length 2, expected struct ImportSpec with 7 elements"},
      {import_args(small_csv(3), [&] { json a = array_spec; a.push_back(1); return a; }()),
       "invalid length 8, expected fewer elements in array"},
      {import_args(small_csv(3), "BTCUSDT"), R"(invalid type: string "BTCUSDT", expected struct ImportSpec)"},
      {import_args(small_csv(3), with("intervalSeconds", 120)),
       "dataset_metadata: Use distinct base/quote currencies and a supported UTC interval."},
      {import_args("time,open\n1,2\n", spec_of("BTCUSDT")),
       "dataset_header: Expected exactly: timestamp,open,high,low,close,volume (comma delimiter, decimal point)."},
      {import_args(small_csv(3), rfc_spec), rejection("dataset_import", import_args(small_csv(3), rfc_spec))},
      {json{{"csv", small_csv(3)}, {"fileName", "b.csv"}}.dump(),
       "invalid args `spec` for command `dataset_import`: command dataset_import missing required key spec"},
  };
  for (const Case& c : cases) EXPECT_EQ(rejection("dataset_import", c.args), c.rejection) << c.args;
  // The table compares the rfc3339 case with a second call of the same import, which shows a
  // steady text; this line pins its error code.
  EXPECT_TRUE(rejection("dataset_import", import_args(small_csv(3), rfc_spec)).starts_with("dataset_row: "));
  // The id has the right length of 64, but capital letters are not accepted.
  EXPECT_EQ(rejection("dataset_closes", json{{"datasetId", std::string(64, 'A')}}.dump()),
            "dataset_id: Invalid dataset identifier.");
}

// Fills the folder with entries that are not datasets, then damages real ones, and checks what the
// listing, opening and importing make of each.
TEST_F(DatasetCommands, TheListingPassesOverStrayEntriesAndRefusesTheFirstDamagedDataset) {
  EXPECT_EQ(answer("dataset_list", "{}"), "[]") << "no datasets folder yet";
  std::vector<json> stored;
  for (std::string_view symbol : {"BTCUSDT", "ETHUSDT", "SOLUSDT", "ADAUSDT"})
    stored.push_back(json::parse(answer("dataset_import", import_args(small_csv(5), spec_of(symbol)))));
  // The listing comes in id order, while the imports were made in symbol order.
  std::ranges::sort(stored, {}, [](const json& m) { return m["id"].get<std::string>(); });

  const std::string some_id = stored[0]["id"];
  // The stray names are one character too short, in capitals, and an import's working folder. The
  // next two have a valid id as their name, but one is a file and the other a link to a real
  // dataset.
  fs::create_directories(root_ / std::string(63, 'a'));
  fs::create_directories(root_ / std::string(64, 'A'));
  fs::create_directories(root_ / ".import-1234");
  std::ofstream(root_ / ".import-1234" / "original.csv") << "timestamp,open";
  std::ofstream(root_ / std::string(64, 'b')) << "a stray file";
  fs::create_directory_symlink(root_ / some_id, root_ / std::string(64, 'c'));
  EXPECT_EQ(json::parse(answer("dataset_list", "{}")), json(stored));

  // A changed volume keeps the CSV readable but breaks its digest.
  const auto damage = [&](const json& manifest) {
    const fs::path csv = root_ / manifest["id"].get<std::string>() / "original.csv";
    std::string bytes = *support::read_file(csv, "io");
    // The match starts at the comma, so two further on is the 0: the first row's volume turns from
    // 10 into 12. The length and the format stay the same, and the digest alone can tell.
    bytes[bytes.find(",10\n") + 2] = '2';
    // Adds write permission first, so the file can be overwritten even if the store left it
    // read-only.
    fs::permissions(csv, fs::perms::owner_write, fs::perm_options::add);
    std::ofstream(csv, std::ios::binary | std::ios::trunc) << bytes;
  };
  // Two datasets are damaged so that the next check shows which one is named: the first in id
  // order.
  damage(stored[2]);
  damage(stored[3]);
  EXPECT_EQ(rejection("dataset_list", "{}"), "dataset_storage: Dataset " + stored[2]["id"].get<std::string>() +
                                                 ": Stored dataset failed its integrity check. It was not modified.");
  EXPECT_EQ(answer("dataset_closes", json{{"datasetId", stored[1]["id"]}}.dump()).substr(0, 11), R"({"closes":[)");
  // The import kept the damaged dataset as it was stored: opening it still finds the damage.
  EXPECT_EQ(rejection("dataset_closes", json{{"datasetId", stored[2]["id"]}}.dump()),
            "dataset_storage: Stored dataset failed its integrity check. It was not modified.");
  // A linked dataset folder is left out of the listing and does not open by its id either.
  EXPECT_EQ(rejection("dataset_closes", json{{"datasetId", std::string(64, 'c')}}.dump()),
            "dataset_storage: " + std::string(64, 'c') + " is a symbolic link, which is not followed");
  // An empty folder named like a dataset is named with the file it lacks.
  fs::create_directories(root_ / std::string(64, '0'));
  // The zeros sort ahead of the other ids here, so this folder is named before the two damaged
  // datasets.
  EXPECT_EQ(rejection("dataset_list", "{}"),
            "dataset_storage: Dataset " + std::string(64, '0') + ": manifest.json: No such file or directory");
}

// Compares the listing that spreads its work over threads with the one that does not, and both
// with the store's own. They must agree on the order of the datasets and on the error.
TEST(DatasetListing, SideBySideMatchesTheStoresOwnListingAndNamesTheFirstFailureInIdOrder) {
  const fs::path root = fresh_folder();
  std::vector<std::string> ids;
  // The row count and the source text change with i, so the twelve imports give twelve datasets.
  for (int i = 0; i < 12; ++i) {
    datasets::ImportSpec spec{"BTCUSDT", "UNVERIFIED", "BTC", "USDT", 60, datasets::TimestampFormat::unix_millis,
                              "test " + std::to_string(i)};
    auto stored = datasets::store_dataset(root, small_csv(10 + i), "t.csv", spec);
    ASSERT_TRUE(stored) << stored.error();
    ids.push_back(stored->manifest.id);
  }
  std::ranges::sort(ids);
  std::vector<std::thread> threads;
  std::mutex mutex;
  // Starts a thread for each job. The lock keeps the vector whole if jobs are handed over from
  // more than one thread.
  const SpawnBlocking spawn = [&](std::function<void()> job) {
    std::lock_guard lock(mutex);
    threads.emplace_back(std::move(job));
  };
  auto side_by_side = list_verified_datasets(root, spawn);
  // An empty function means there is nothing to hand jobs to, so the listing does the work itself.
  auto one_by_one = list_verified_datasets(root, {});
  ASSERT_TRUE(side_by_side && one_by_one);
  EXPECT_EQ(*side_by_side, *datasets::list_stored_datasets(root));
  EXPECT_EQ(*one_by_one, *side_by_side);

  // Index 9 is damaged before index 4, and jobs may finish in either order. The error must still
  // name ids[4], the lower id.
  for (std::size_t damaged : {std::size_t{9}, std::size_t{4}}) std::ofstream(root / ids[damaged] / "manifest.json") << "{";
  auto refused = list_verified_datasets(root, spawn);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), datasets::open_dataset(root, ids[4]).error().in_context("Dataset " + ids[4]));
  EXPECT_EQ(refused.error(), datasets::list_stored_datasets(root).error());
  // A thread has to be joined before the vector is destroyed, and joining before remove_all keeps
  // a late job from reading a folder that is being deleted.
  for (auto& t : threads) t.join();
  fs::remove_all(root);
}

// Starts the application with an error in place of its data folder, as when the path cannot be
// found at start-up.
class WithoutDataFolder : public DatasetCommands {
 protected:
  WithoutDataFolder() : DatasetCommands(std::unexpected(std::string("unknown path"))) {}
};

// The arguments are well formed, so the start-up text is the one reason left for each refusal.
TEST_F(WithoutDataFolder, EveryDatasetCommandAnswersTheStartUpFailure) {
  EXPECT_EQ(rejection("dataset_list", "{}"), "unknown path");
  EXPECT_EQ(rejection("dataset_closes", json{{"datasetId", std::string(64, 'a')}}.dump()), "unknown path");
  EXPECT_EQ(rejection("dataset_import", import_args(small_csv(3), spec_of("BTCUSDT"))), "unknown path");
  EXPECT_EQ(rejection("dataset_download_binance", download("2024-01-01", "2024-01-02")), "unknown path");
  // The download checks the folder before it contacts the exchange, so the fake has seen no
  // request.
  EXPECT_TRUE(exchange_.requests().empty());
}

}  // namespace
}  // namespace velmar::app
