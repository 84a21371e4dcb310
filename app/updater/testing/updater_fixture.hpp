#pragma once
// Test helper: a running application whose UpdaterState talks to a loopback fake of the update
// service, with a fresh signing key, a recorded installer launch and exit, and the page's events
// and channel messages recorded.
//   UpdaterFixture f;
//   f.offer("0.17.0");  check_for_update(f.state(), f.app.app().outbox());
//   EXPECT_EQ(f.events(), 1);
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/states/updater_state.hpp"
#include "app/testing/running_app.hpp"
#include "app/updater/testing/fake_update_service.hpp"
#include "app/updater/testing/test_signer.hpp"
#include "app/updater/updater.hpp"
#include "http/curl_agent.hpp"
#include "support/files.hpp"

namespace velmar::app::updater::testing {

// Records what reaches the page.
class RecordingHost final : public Host {
 public:
  void deliver(const PageMessage& message) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  [[nodiscard]] bool has_window(std::string_view) const override { return true; }
  bool restore(std::string_view) override { return true; }
  bool show(std::string_view) override { return true; }
  bool focus(std::string_view) override { return true; }
  void run() override {}
  void quit() override {}

  [[nodiscard]] std::vector<PageMessage> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<PageMessage> messages_;
};

// Records each launch with the bytes of the program as they were when it was started.
class RecordingLauncher final : public InstallerLauncher {
 public:
  struct Launch {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::string bytes;
  };

  support::Result<void> launch(const std::filesystem::path& program, const std::vector<std::string>& args) override {
    std::lock_guard lock(mutex_);
    auto bytes = support::read_file(program, "test");
    launches_.push_back({program, args, bytes ? *bytes : std::string()});
    if (refuse_) return support::fail("update_install", "The installer could not start: refused by the test");
    return {};
  }
  void refuse() { refuse_ = true; }
  [[nodiscard]] std::vector<Launch> launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Launch> launches_;
  bool refuse_ = false;
};

class UpdaterFixture {
 public:
  explicit UpdaterFixture(UpdaterSettings settings = {})
      : installer_root_(std::filesystem::temp_directory_path() / ("velmar-installer-test-" + std::to_string(::getpid()) +
                                                                 "-" + std::to_string(counter()++))),
        launcher_(std::make_shared<RecordingLauncher>()) {
    std::filesystem::create_directories(installer_root_);
    settings.endpoint = service.manifest_url();
    settings.public_key = signer.public_key();
    settings.current_version = "0.16.2";
    settings.installer_root = installer_root_;
    auto made = Updater::create(std::move(settings),
                                {std::make_shared<http::CurlAgent>(http::AgentSettings{.user_agent = "VELMAR/0.16.2", .plain_http = true}),
                                 launcher_,
                                 [this](int code) { exits_.push_back(code); }});
    EXPECT_TRUE(made) << made.error();
    updater = *made;
    state().configure(updater);
    app.app().outbox().attach(&host);
  }
  ~UpdaterFixture() {
    app.app().outbox().attach(nullptr);
    std::filesystem::remove_all(installer_root_);
  }

  UpdaterState& state() { return *app.app().states().find<UpdaterState>(); }
  PageOutbox& outbox() { return app.app().outbox(); }

  // The manifest {version, pub_date, url, signature} offering `package` at the fake's address.
  [[nodiscard]] nlohmann::json manifest(std::string_view version, std::string_view package = "package") const {
    return {{"version", version}, {"notes", "Fixes"}, {"pub_date", "2026-12-01T10:00:00Z"},
            {"url", service.package_url()}, {"signature", signer.sign(package)}};
  }
  // The service offers `version`, whose package is `package`, correctly signed.
  void offer(std::string_view version, std::string package = "package") {
    service.answer_manifest(200, manifest(version, package).dump());
    service.serve_package(std::move(package));
  }

  // Waits for the main-thread queue, then the events and channel messages that reached the page.
  [[nodiscard]] std::vector<PageEvent> events() {
    return of_kind<PageEvent>();
  }
  [[nodiscard]] std::vector<ChannelMessage> channel_messages() { return of_kind<ChannelMessage>(); }

  [[nodiscard]] std::vector<RecordingLauncher::Launch> launches() const { return launcher_->launches(); }
  [[nodiscard]] const std::vector<int>& exits() const { return exits_; }
  RecordingLauncher& launcher() { return *launcher_; }

  FakeUpdateService service;
  TestSigner signer;
  velmar::app::testing::RunningApp app;
  RecordingHost host;
  std::shared_ptr<const Updater> updater;

 private:
  template <class T>
  std::vector<T> of_kind() {
    app.on_main([] {});
    std::vector<T> out;
    for (const PageMessage& m : host.messages())
      if (const T* item = std::get_if<T>(&m)) out.push_back(*item);
    return out;
  }
  static int& counter() {
    static int n = 0;
    return n;
  }

  std::filesystem::path installer_root_;
  std::shared_ptr<RecordingLauncher> launcher_;
  std::vector<int> exits_;
};

}  // namespace velmar::app::updater::testing
