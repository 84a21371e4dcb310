/*
 * Turns the service's manifest into an offered update, and an offered update into verified bytes
 * and a started installer. check() fetches and parses the manifest and compares versions; offer()
 * then picks the package and stores a shared pointer to this Updater in the record, so a later
 * download uses the same settings and key. download() verifies before it returns, while install()
 * does not verify again, so its bytes must come from download(). Failures come back as coded
 * errors.
 */
#include "app/updater/updater.hpp"

#include "support/json_reader.hpp"

namespace velmar::app::updater {
namespace {

using support::Json;
using support::Result;

// The silent switches of install mode "quiet".
const std::vector<std::string> quiet_install_switches = {"/S"};

bool is_success(long status) { return status >= 200 && status <= 299; }

std::string status_text(long status) { return std::to_string(status); }

// The agent's failure in the updater's words.
support::CodedError network_error(const http::Failure& failure, const http::Request& request) {
  using enum http::FailureKind;
  // The failure kinds share this one code and differ only in their text, so callers cannot tell
  // them apart by code.
  constexpr std::string_view code = "update_network";
  switch (failure.kind) {
    case refused: return support::CodedError::make(code, "The update address must use https.");
    // Both requests built in this class set a limit, so the text names the real one: 1048576 bytes
    // for a manifest under the default settings. The fallback of 0 only keeps the expression valid
    // for a request without a limit.
    case too_large:
      return support::CodedError::make_owned(code, "The answer is larger than " +
                                                       std::to_string(request.max_body.value_or(0)) + " bytes.");
    case idle: return support::CodedError::make(code, "The update server stopped sending.");
    case stopped: return support::CodedError::make(code, "The request was stopped.");
    case transport: return support::CodedError::make_owned(code, "The update server could not be reached: " + failure.text);
    // Leaves the switch for the return below, which passes on the agent's own text.
    case sink: break;
  }
  return support::CodedError::make(code, failure.text);
}

}  // namespace

// Made is private and its constructor explicit, so outside code cannot supply the first argument
// and has to go through create(). That matters because shared_from_this() in offer() throws when
// no shared_ptr owns the object.
Updater::Updater(Made, UpdaterSettings settings, UpdaterServices services, MinisignKey key)
    : settings_(std::move(settings)), services_(std::move(services)), key_(std::move(key)) {}

Result<std::shared_ptr<const Updater>> Updater::create(UpdaterSettings settings, UpdaterServices services) {
  if (settings.endpoint.empty()) return support::fail("update_settings", "The updater has no endpoint.");
  if (!services.agent || !services.launcher || !services.exit_process)
    return support::fail("update_settings", "The updater lacks its HTTP agent, launcher or exit.");
  // Only success matters here. check() parses the same text again, and testing it now makes a bad
  // running version fail at creation.
  VELMAR_CHECK(parse_version(settings.current_version));
  // The key is read from the settings before they are moved into the new object.
  VELMAR_TRY(MinisignKey key, MinisignKey::from_base64(settings.public_key));
  return std::make_shared<const Updater>(Made{}, std::move(settings), std::move(services), std::move(key));
}

Result<std::optional<AvailableUpdate>> Updater::check(std::stop_token stop) const {
  // The total timeout bounds the whole exchange, and the stop token lets the caller end it sooner.
  http::Request request{.url = settings_.endpoint,
                      .accept = "application/json",
                      .total_timeout = settings_.manifest_timeout,
                      .max_body = settings_.max_manifest_bytes,
                      .stop = std::move(stop)};
  auto body = http::get_body(*services_.agent, request);
  if (!body) return std::unexpected(network_error(body.error(), request));
  // 204 also passes is_success(), so it must be handled first; its empty body would otherwise be
  // reported as a manifest that is not JSON.
  if (body->status == 204) return std::nullopt;
  if (!is_success(body->status))
    return support::fail("update_check", "The update service answered with status " + status_text(body->status) + ".");
  auto json =
      support::parse_json(std::string_view(reinterpret_cast<const char*>(body->bytes.data()), body->bytes.size()));
  if (!json) return support::fail("update_check", "The update manifest is not JSON: " + json.error().text());
  VELMAR_TRY(UpdateManifest manifest, read_manifest(*json));
  VELMAR_TRY(Version current, parse_version(settings_.current_version));
  // An equal version is no update. The comparison comes before the package is chosen, so a
  // manifest that is not newer gives no error when it lacks a package for this platform.
  if (compare_versions(manifest.version, current) <= 0) return std::nullopt;
  return offer(manifest, std::move(*json));
}

Result<AvailableUpdate> Updater::offer(const UpdateManifest& manifest, Json raw) const {
  VELMAR_TRY(PackageEntry package, choose_package(manifest, settings_.platform));
  // Tested before the update is offered, so that no offer appears whose download the agent would
  // then refuse.
  if (!services_.agent->permits(package.url))
    return support::fail("update_manifest", "The update package address must use https.");
  return AvailableUpdate{.version = manifest.version.text(),
                         .current_version = settings_.current_version,
                         .notes = manifest.notes,
                         .pub_date = manifest.pub_date,
                         .download_url = std::move(package.url),
                         .signature = std::move(package.signature),
                         .raw_manifest = std::move(raw),
                         .updater = shared_from_this()};
}

Result<std::vector<std::uint8_t>> Updater::download(const AvailableUpdate& update, const PieceCallback& on_piece) const {
  // No total timeout is set, because a large package may take long on a slow line. Only the
  // connection and a silence between bytes are limited in time.
  http::Request request{.url = update.download_url,
                      .connect_timeout = settings_.connect_timeout,
                      .idle_timeout = settings_.idle_timeout,
                      .max_body = settings_.max_package_bytes};
  std::vector<std::uint8_t> bytes;
  auto sink = [&](std::span<const std::uint8_t> piece, std::optional<std::uint64_t> total) {
    // The piece is stored before the callback hears of it. The callback gets the length of this
    // piece, so a running total is the caller's to keep.
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    on_piece(piece.size(), total);
  };
  auto status = services_.agent->get(request, sink);
  if (!status) return std::unexpected(network_error(status.error(), request));
  // The body of an error answer may already be in bytes; returning here drops it.
  if (!is_success(*status))
    return support::fail("update_download", "The update server answered the download with status " + status_text(*status) + ".");
  // The signature is checked over the whole package, so this has to wait until the last piece has
  // arrived.
  VELMAR_CHECK(verify(update, bytes));
  return bytes;
}

Result<void> Updater::verify(const AvailableUpdate& update, std::span<const std::uint8_t> bytes) const {
  // The signature comes from the manifest but the key from the settings, so a manifest cannot
  // bring its own key.
  return key_.verify(bytes, update.signature);
}

Result<void> Updater::install(const AvailableUpdate& update, std::span<const std::uint8_t> bytes) const {
  // The version is a checked semantic version, so it is safe in a file name.
  VELMAR_TRY(auto program, write_installer(settings_.installer_root, "velmar-" + update.version + "-setup", bytes));
  // A failed launch returns its error before the exit below, so the application keeps running.
  VELMAR_CHECK(services_.launcher->launch(program, quiet_install_switches));
  services_.exit_process(0);
  // Reached only when exit_process returns, as it does in tests that merely record the call.
  return {};
}

}  // namespace velmar::app::updater
