#pragma once
// The application behind a loopback host on a temporary data folder, its host's loop running, and
// the import spec of the benchmark CSV as the page sends it.
//   LoopbackApp app("velmar-import-bench-");
//   httplib::Client client("127.0.0.1", app.host().port());
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/application.hpp"
#include "app/host/loopback/loopback_host.hpp"
#include "support/random.hpp"

namespace velmar::app {

inline const nlohmann::json kBenchImportSpec = {{"symbol", "BTCUSDT"},   {"venue", "UNVERIFIED"},
                                                {"baseCurrency", "BTC"}, {"quoteCurrency", "USDT"},
                                                {"intervalSeconds", 60}, {"timestampFormat", "unix_millis"},
                                                {"source", "User-provided CSV, origin unverified"}};

class LoopbackApp {
 public:
  explicit LoopbackApp(const std::string& folder_prefix)
      : dir_(std::filesystem::temp_directory_path() / (folder_prefix + support::uuid_v4())),
        app_(AppHandle{AppPaths{dir_ / "data", dir_ / "downloads"}, {}}) {
    host_ = LoopbackHost::start(app_, {.port = 0, .assets = nullptr}).value();
    app_.outbox().attach(host_.get());
    app_.setup();
    loop_ = std::thread([this] { host_->run(); });
  }
  LoopbackApp(const LoopbackApp&) = delete;
  LoopbackApp& operator=(const LoopbackApp&) = delete;
  ~LoopbackApp() {
    host_->quit();
    loop_.join();
    app_.outbox().attach(nullptr);
    std::filesystem::remove_all(dir_);
  }

  [[nodiscard]] Application& app() { return app_; }
  [[nodiscard]] LoopbackHost& host() const { return *host_; }
  [[nodiscard]] std::filesystem::path data_folder() const { return dir_ / "data"; }

 private:
  std::filesystem::path dir_;
  Application app_;
  std::unique_ptr<LoopbackHost> host_;
  std::thread loop_;
};

}  // namespace velmar::app
