// Update commands: whether an update waits, dismissing it, downloading it with progress, and
// installing it. The lock of UpdaterState is never held across the network, a signature check or
// the installer start.
#include "app/commands/areas.hpp"
#include "app/states/updater_state.hpp"
#include "app/updater/download_progress.hpp"

namespace velmar::app {
namespace {

constexpr std::string_view already_in_progress = "An update is already in progress.";
constexpr std::string_view nothing_available = "There is no update available.";
constexpr std::string_view nothing_downloaded = "There is no downloaded update.";

Answer reject(std::string_view text) { return std::unexpected(std::string(text)); }

Answer update_pending(UpdaterState* updater) { return answer_json(updater->update_pending()); }

Answer dismiss_update(UpdaterState* updater) {
  auto fields = updater->lock();
  if (fields->busy) return answer_null();
  if (auto pending = std::exchange(fields->pending, std::nullopt)) fields->dismissed_version = pending->version;
  return answer_null();
}

// The update to download, with `busy` set; or the refusal.
std::expected<updater::AvailableUpdate, std::string_view> begin_download(UpdaterState& state) {
  auto fields = state.lock();
  if (fields->busy) return std::unexpected(already_in_progress);
  if (!fields->pending) return std::unexpected(nothing_available);
  fields->busy = true;
  return *fields->pending;
}

Answer download_update(UpdaterState* state, ProgressChannel on_progress) {
  auto update = begin_download(*state);
  if (!update) return reject(update.error());
  updater::DownloadProgress progress;
  auto downloaded = update->updater->download(*update, [&](std::uint64_t length, std::optional<std::uint64_t> total) {
    if (auto message = progress.after_piece(length, total)) on_progress.send(std::move(*message));
  });
  auto fields = state->lock();
  if (!downloaded) {
    fields->busy = false;
    return reject(downloaded.error().message);
  }
  fields->downloaded = std::move(*downloaded);
  return answer_null();
}

struct InstallInput {
  std::optional<updater::AvailableUpdate> update;
  std::optional<std::vector<std::uint8_t>> package;
};

// The pending update and the downloaded package, taken out; a running download is left alone.
std::expected<InstallInput, std::string_view> begin_install(UpdaterState& state) {
  auto fields = state.lock();
  if (fields->busy && !fields->downloaded) return std::unexpected(already_in_progress);
  return InstallInput{fields->pending, std::exchange(fields->downloaded, std::nullopt)};
}

Answer install_failed(UpdaterState& state, std::string_view text) {
  state.lock()->busy = false;
  return reject(text);
}

Answer install_update(UpdaterState* state) {
  auto input = begin_install(*state);
  if (!input) return reject(input.error());
  if (!input->update || !input->package) return install_failed(*state, nothing_downloaded);
  const updater::Updater& updater = *input->update->updater;
  auto verified = updater.verify(*input->update, *input->package);
  if (!verified) return install_failed(*state, verified.error().message);
  auto installed = updater.install(*input->update, *input->package);
  if (!installed) return install_failed(*state, installed.error().message);
  return answer_null();  // the installer started but the process did not end
}

}  // namespace

std::vector<Command> updater_commands() {
  using enum ThreadClass;
  const state<UpdaterState> updater;
  return {
      command("update_pending", inline_body, update_pending, updater),
      command("dismiss_update", main, dismiss_update, updater),
      command("install_update", main, install_update, updater),
      command("download_update", task, download_update, updater, channel{"onProgress"}),
  };
}

}  // namespace velmar::app
