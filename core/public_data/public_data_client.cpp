/*
 * Keeps one verified snapshot of world data in memory and a copy in two files, and decides when to
 * ask the service again. An unforced refresh is answered from memory, else from the files, else by
 * a download, whose outcome sets the next check time and the remembered error. One lock guards the
 * kept snapshot and another the check times; no function here holds both at once. Kept snapshots
 * are shared as const and replaced, never edited.
 */
#include "public_data/public_data_client.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>

#include "public_data/saved_record.hpp"
#include "support/files.hpp"

namespace velmar::public_data {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kErrorCode = "world_data";
constexpr std::string_view kSnapshotFile = "snapshot.json";
constexpr std::string_view kSavedFile = "saved.json";
// "saved.json" holds one header value and a number.
constexpr std::size_t kSavedLimit = 1 << 20;

std::unexpected<std::string> poisoned() { return std::unexpected(std::string(kPoisonedLock)); }

// A sum past the largest value stops there instead of overflowing. `ms` must not be negative, or
// the subtraction in the test would itself overflow.
std::int64_t later(std::int64_t now, std::int64_t ms) {
  return now > std::numeric_limits<std::int64_t>::max() - ms ? std::numeric_limits<std::int64_t>::max() : now + ms;
}

// Makes a new object because others may still hold the kept one; they go on seeing its old fetch
// time.
std::shared_ptr<const WorldSnapshot> fetched_again(const WorldSnapshot& kept, std::int64_t now) {
  auto copy = std::make_shared<WorldSnapshot>(kept);
  copy->fetched_at = now;
  return copy;
}

// The file's bytes when it is there, within `limit` and reached without following a link.
std::optional<std::string> read_stored(const fs::path& folder, std::string_view name, std::size_t limit) {
  // A missing folder, a failed read and a file over the limit all give nothing, so callers cannot
  // tell them apart.
  const auto opened = support::Folder::open_if_exists(folder, kErrorCode);
  if (!opened || !*opened) return std::nullopt;
  auto read = (*opened)->read_bounded_if_exists(name, limit);
  if (!read || !*read || (*read)->over_limit) return std::nullopt;
  return std::move((*read)->bytes);
}

// Writes one file of the store through its own temporary ("snapshot.tmp", "saved.tmp"), renamed over it.
support::Result<void> write_stored(const support::Folder& folder, std::string_view name, std::string_view bytes) {
  return folder.replace(name, bytes, fs::path(name).replace_extension("tmp").string());
}

}  // namespace

PublicDataClient::PublicDataClient(fs::path folder, SnapshotService service, CollectorKey key)
    : folder_(std::move(folder)), service_(std::move(service)), key_(key) {}

std::expected<WorldData, std::string> PublicDataClient::refresh(const http::Agent& agent, bool force, std::int64_t now) {
  auto kept = kept_now();
  if (!kept) return std::unexpected(std::move(kept).error());
  // Without `force` a kept snapshot is the answer, however old it is.
  if (*kept && !force) return kept_world_data(**kept);

  std::optional<std::string> tag;
  // With `force` and nothing kept, neither branch runs and the snapshot is downloaded without a
  // tag.
  if (!*kept && !force) {
    if (auto loaded = load_saved_snapshot(now)) return adopt_loaded(std::move(*loaded));
  } else if (*kept) {
    bool spaced = false;
    std::optional<std::string> last_error;
    {
      auto check = check_.lock();
      if (check.poisoned()) return poisoned();
      spaced = now < check->next_check_at;
      // Copied out so the lock is free before the answer is built; kept_world_data locks check_
      // again.
      if (spaced) last_error = check->last_error;
    }
    if (spaced) {
      // Within the spacing after a failure the caller gets the same error again, even though a
      // snapshot is kept.
      if (last_error) return std::unexpected(std::move(*last_error));
      return kept_world_data(**kept);
    }
    // The double quotes are part of an HTTP entity tag, so the hash cannot be sent bare.
    tag = "\"" + (*kept)->sha256 + "\"";
  }
  return settle(download(agent, tag, now), now);
}

std::expected<PublicDataClient::Kept, std::string> PublicDataClient::kept_now() {
  auto kept = kept_.lock();
  if (kept.poisoned()) return poisoned();
  return *kept;
}

// The store was loaded with no lock held: it is kept unless something generated later is kept by
// now, and the next check waits for the spacing after its fetch either way.
std::expected<WorldData, std::string> PublicDataClient::adopt_loaded(WorldSnapshot loaded) {
  // Taken before `answer` may switch to another snapshot, as the spacing counts from this one's
  // fetch.
  const std::int64_t loaded_fetched_at = loaded.fetched_at;
  Kept answer = std::make_shared<const WorldSnapshot>(std::move(loaded));
  {
    auto kept = kept_.lock();
    if (kept.poisoned()) return poisoned();
    if (*kept && (*kept)->generated_at > answer->generated_at) answer = *kept;
    else *kept = answer;
  }
  {
    auto check = check_.lock();
    if (check.poisoned()) return poisoned();
    // The later time wins, so adopting an old file never brings forward a check already put off.
    check->next_check_at = std::max(check->next_check_at, later(loaded_fetched_at, kSpacingAfterSuccessMs));
  }
  return kept_world_data(*answer);
}

PublicDataClient::Outcome PublicDataClient::download(const http::Agent& agent, const std::optional<std::string>& tag,
                                                     std::int64_t now) {
  auto fetched = tag ? fetch_snapshot_if_changed(agent, service_, service_.url(), kBodyLimit, *tag)
                     : fetch_snapshot_fresh(agent, service_, service_.url(), kBodyLimit);
  if (!fetched) return std::unexpected("World data could not be downloaded from " + service_.host() + ": " + fetched.error());
  if (auto* body = std::get_if<Fetched>(&*fetched)) return apply_fetched(std::move(*body), now);

  // Reached when the service answered that nothing changed: only the fetch time moves, in memory
  // and in saved.json. A failed write of that file is ignored, since memory already has the new
  // time.
  auto kept = kept_.lock();
  if (kept.poisoned()) return poisoned();
  // A tag is sent only while a snapshot is kept, and a kept snapshot is never dropped.
  if (!*kept) return std::unexpected("World data could not be downloaded from " + service_.host() + ": HTTP 304");
  *kept = fetched_again(**kept, now);
  (void)touch_saved(now);
  return *kept;
}

// The body is checked before the snapshot lock is taken; what it yields is applied under it.
PublicDataClient::Outcome PublicDataClient::apply_fetched(Fetched fetched, std::int64_t now) {
  std::optional<std::expected<WorldSnapshot, std::string>> verified;
  // Two layers: an empty optional means no signature came, an error inside it means verification
  // failed.
  if (fetched.signature) verified = verify_snapshot(fetched.body, *fetched.signature, key_, service_.attribution(), now);

  auto kept = kept_.lock();
  if (kept.poisoned()) return poisoned();
  if (!verified) return std::unexpected("World data arrived without a signature and was refused");
  if (!*verified) return std::unexpected(std::move(*verified).error());
  // An older body does not replace a newer one: with 200 kept and 150 arriving, the kept snapshot
  // only gets a new fetch time and the files stay as they are. Equal times do replace.
  if (*kept && (*kept)->generated_at > (*verified)->generated_at) {
    *kept = fetched_again(**kept, now);
    return *kept;
  }
  (void)save_snapshot(fetched.body, *fetched.signature, now);
  *kept = std::make_shared<const WorldSnapshot>(std::move(**verified));
  return *kept;
}

std::expected<WorldData, std::string> PublicDataClient::settle(Outcome outcome, std::int64_t now) {
  {
    auto check = check_.lock();
    if (check.poisoned()) return poisoned();
    if (outcome) {
      check->last_error.reset();
      check->next_check_at = later(now, kSpacingAfterSuccessMs);
    } else {
      // Copied, not moved, because the error is still returned to the caller below.
      check->last_error = outcome.error();
      check->next_check_at = later(now, kSpacingAfterFailureMs);
    }
  }
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return kept_world_data(**outcome);
}

std::optional<WorldSnapshot> PublicDataClient::kept_snapshot(std::int64_t now) {
  Kept snapshot;
  {
    auto kept = kept_.lock();
    if (kept.poisoned()) return std::nullopt;
    // The files are read under the lock, so two callers do not both load them; unlike
    // adopt_loaded, this leaves the check times alone.
    if (!*kept)
      if (auto loaded = load_saved_snapshot(now)) *kept = std::make_shared<const WorldSnapshot>(std::move(*loaded));
    snapshot = *kept;
  }
  if (!snapshot) return std::nullopt;
  return *snapshot;
}

std::expected<WorldData, std::string> PublicDataClient::kept_world_data(const WorldSnapshot& snapshot) {
  std::int64_t next_check_at = 0;
  {
    auto check = check_.lock();
    if (check.poisoned()) return poisoned();
    next_check_at = check->next_check_at;
  }
  WorldData data = snapshot;
  data.next_check_at = next_check_at;
  return data;
}

std::optional<WorldSnapshot> PublicDataClient::load_saved_snapshot(std::int64_t now) const {
  const auto saved_text = read_stored(folder_, kSavedFile, kSavedLimit);
  if (!saved_text) return std::nullopt;
  const auto saved = read_saved(*saved_text);
  if (!saved) return std::nullopt;
  const auto body = read_stored(folder_, kSnapshotFile, kBodyLimit);
  if (!body) return std::nullopt;
  // The stored body is verified again with the signature from saved.json, and a pair that fails
  // counts as no store.
  auto snapshot = verify_snapshot(*body, saved->signature, key_, service_.attribution(), now);
  if (!snapshot) return std::nullopt;
  // Puts back the saved time, so the spacing counts from the download and not from this load.
  snapshot->fetched_at = saved->fetched_at;
  return std::move(*snapshot);
}

support::Result<void> PublicDataClient::save_snapshot(std::string_view body, std::string_view signature,
                                                      std::int64_t fetched_at) const {
  auto saved = saved_json(Saved{std::string(signature), fetched_at});
  if (!saved) return support::fail(support::json_coded_error(kErrorCode, saved.error()));
  VELMAR_TRY(const support::Folder folder, support::Folder::create(folder_, kErrorCode));
  // The body goes first. If the second write fails, the new body stands beside the earlier
  // signature, and the next load has to verify that pair.
  VELMAR_CHECK(write_stored(folder, kSnapshotFile, body));
  return write_stored(folder, kSavedFile, *saved);
}

// Rewrites only the time and carries the signature over, so the snapshot file need not be written
// again.
support::Result<void> PublicDataClient::touch_saved(std::int64_t fetched_at) const {
  const auto text = read_stored(folder_, kSavedFile, kSavedLimit);
  if (!text) return support::fail(kErrorCode, "saved.json could not be read");
  auto saved = read_saved(*text);
  if (!saved) return support::fail(kErrorCode, saved.error());
  saved->fetched_at = fetched_at;
  auto encoded = saved_json(*saved);
  if (!encoded) return support::fail(support::json_coded_error(kErrorCode, encoded.error()));
  VELMAR_TRY(const support::Folder folder, support::Folder::open(folder_, kErrorCode));
  return write_stored(folder, kSavedFile, *encoded);
}

}  // namespace velmar::public_data
