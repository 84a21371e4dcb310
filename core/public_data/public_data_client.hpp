#pragma once
// The World data client of the process: the verified snapshot kept in memory, its store on disk
// ("snapshot.json" and "saved.json" in the World data folder) and the spacing of its checks of
// the snapshot service. Every answer is a copy; the service is asked with no lock held.
//   PublicDataClient client(data_dir / "world-data", *SnapshotService::at(url), key);
//   auto data = client.refresh(*http::http_agent("VELMAR/0.16.2"), /*force=*/true, now);
//   if (!data) show(data.error());   // "World data could not be downloaded from ...: HTTP 500"
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_agent.hpp"
#include "public_data/snapshot_fetch.hpp"
#include "public_data/snapshot_signature.hpp"
#include "public_data/world_data.hpp"
#include "support/coded_error.hpp"
#include "support/poisonable_mutex.hpp"

namespace velmar::public_data {

// After a successful check of the service the next one waits this long; after a failed one, less.
inline constexpr std::int64_t kSpacingAfterSuccessMs = 300'000;
inline constexpr std::int64_t kSpacingAfterFailureMs = 30'000;
inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

struct CheckState {
  // The failure text of the latest check; none after a successful one.
  std::optional<std::string> last_error;
  // Unix ms before which a forced refresh does not ask the service while a snapshot is kept.
  std::int64_t next_check_at = 0;
};

class PublicDataClient {
 public:
  // Keeps nothing yet; the folder is created by the first save.
  PublicDataClient(std::filesystem::path folder, SnapshotService service, CollectorKey key);
  PublicDataClient(const PublicDataClient&) = delete;
  PublicDataClient& operator=(const PublicDataClient&) = delete;

  // Without force the service is asked only when nothing is kept or stored; with force it is asked
  // unless the check spacing holds. The answer's next_check_at is the check state's.
  [[nodiscard]] std::expected<WorldData, std::string> refresh(const http::Agent& agent, bool force, std::int64_t now);

  // The kept snapshot, loaded from the store first when nothing is kept; none when the store holds
  // nothing usable or the lock is poisoned. Never touches the check state or the network.
  [[nodiscard]] std::optional<WorldSnapshot> kept_snapshot(std::int64_t now);
  // A copy of `snapshot` with the check state's next_check_at.
  [[nodiscard]] std::expected<WorldData, std::string> kept_world_data(const WorldSnapshot& snapshot);

  // The stored pair checked again in full (signature, document, content at `now`), with the stored
  // fetched_at; none, silently, for anything missing or refused.
  [[nodiscard]] std::optional<WorldSnapshot> load_saved_snapshot(std::int64_t now) const;
  // Writes "snapshot.json" and then, only if that worked, "saved.json".
  [[nodiscard]] support::Result<void> save_snapshot(std::string_view body, std::string_view signature,
                                                    std::int64_t fetched_at) const;
  // Rewrites "saved.json" with a new fetched_at; "snapshot.json" stays as it is.
  [[nodiscard]] support::Result<void> touch_saved(std::int64_t fetched_at) const;

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  [[nodiscard]] const SnapshotService& service() const { return service_; }

 private:
  using Kept = std::shared_ptr<const WorldSnapshot>;
  using Outcome = std::expected<Kept, std::string>;

  [[nodiscard]] std::expected<Kept, std::string> kept_now();
  [[nodiscard]] std::expected<WorldData, std::string> adopt_loaded(WorldSnapshot loaded);
  [[nodiscard]] Outcome download(const http::Agent& agent, const std::optional<std::string>& tag, std::int64_t now);
  [[nodiscard]] Outcome apply_fetched(Fetched fetched, std::int64_t now);
  [[nodiscard]] std::expected<WorldData, std::string> settle(Outcome outcome, std::int64_t now);

  std::filesystem::path folder_;
  SnapshotService service_;
  CollectorKey key_;
  // The snapshot lock: the kept snapshot and every write of the store. Once set, only replaced.
  support::PoisonableMutex<Kept> kept_;
  // The check lock; never held together with the snapshot lock.
  support::PoisonableMutex<CheckState> check_;
};

}  // namespace velmar::public_data
