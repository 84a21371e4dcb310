#pragma once
// The updater: asks the manifest service whether a newer version exists, downloads and verifies
// its package, and starts its installer. Built once from its settings; the update checks and
// commands share it through the update record it yields.
//   VELMAR_TRY(auto u, Updater::create(settings, {agent, launcher, exit_process}));
//   VELMAR_TRY(std::optional<AvailableUpdate> found, u->check());
//   VELMAR_TRY(auto bytes, found->updater->download(*found, on_piece));
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "app/updater/installer_launcher.hpp"
#include "app/updater/manifest.hpp"
#include "app/updater/minisign.hpp"
#include "http/http_agent.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::app::updater {

using namespace std::chrono_literals;

struct UpdaterSettings {
  std::string endpoint{};    // the manifest's URL (https, path /latest.json)
  std::string public_key{};  // base64 of the minisign public-key file
  std::string current_version{};
  Platform platform{"windows", "x86_64", "nsis"};
  std::chrono::milliseconds manifest_timeout = 10s;  // the whole manifest exchange
  std::chrono::milliseconds connect_timeout = 10s;   // the package download's connection
  std::chrono::milliseconds idle_timeout = 30s;      // the package download without a byte
  std::uint64_t max_manifest_bytes = 1 << 20;
  std::uint64_t max_package_bytes = 200ull << 20;
  std::filesystem::path installer_root{};  // a private folder for the installer is made below it
};

// Ends the process once the installer has started; tests record the call instead.
using ExitProcess = std::function<void(int code)>;

struct UpdaterServices {
  std::shared_ptr<const http::Agent> agent;
  std::shared_ptr<InstallerLauncher> launcher;
  ExitProcess exit_process;
};

class Updater;

// The update a check found.
struct AvailableUpdate {
  std::string version;  // canonical, without a leading "v"
  std::string current_version{};
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string download_url;
  std::string signature;
  support::Json raw_manifest;
  std::shared_ptr<const Updater> updater;  // the one that found it; its settings serve the download
};

// The length of one received piece of the package and the Content-Length, when there is one.
using PieceCallback = std::function<void(std::uint64_t length, std::optional<std::uint64_t> total)>;

class Updater : public std::enable_shared_from_this<Updater> {
  struct Made {
    explicit Made() = default;
  };

 public:
  // Fails when the settings are unusable (no endpoint, a key that is not a minisign key).
  [[nodiscard]] static support::Result<std::shared_ptr<const Updater>> create(UpdaterSettings settings,
                                                                              UpdaterServices services);

  // The update offered by the service, or none (204, or not newer than the running version).
  [[nodiscard]] support::Result<std::optional<AvailableUpdate>> check(std::stop_token stop = {}) const;
  // The whole package, verified against the update's signature.
  [[nodiscard]] support::Result<std::vector<std::uint8_t>> download(const AvailableUpdate& update,
                                                                    const PieceCallback& on_piece) const;
  [[nodiscard]] support::Result<void> verify(const AvailableUpdate& update, std::span<const std::uint8_t> bytes) const;
  // Writes `bytes` into a new private folder, starts them and ends the process; returns only when
  // starting failed, or when the process did not end.
  [[nodiscard]] support::Result<void> install(const AvailableUpdate& update, std::span<const std::uint8_t> bytes) const;

  // Only through create().
  Updater(Made, UpdaterSettings settings, UpdaterServices services, MinisignKey key);

 private:
  support::Result<AvailableUpdate> offer(const UpdateManifest& manifest, support::Json raw) const;

  UpdaterSettings settings_;
  UpdaterServices services_;
  MinisignKey key_;
};

}  // namespace velmar::app::updater
