#include "app/states/datasets_state.hpp"

#include <algorithm>
#include <memory>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "datasets/dataset_store.hpp"
#include "datasets/storage_error.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using datasets::DatasetManifest;
using support::Result;

// Each verification holds one CSV of up to 20 MiB and its candles in memory.
constexpr std::size_t kMaxSideBySide = 8;

// The verification of ids[i] on whichever thread takes it; ids are taken in order, and after a
// failure no further one is started. Helpers share it, so one that starts late finds it closed.
class Verification {
 public:
  Verification(fs::path root, std::vector<std::string> ids)
      : root_(std::move(root)), ids_(std::move(ids)), results_(ids_.size()) {}

  // On a helper thread: works unless the caller has already closed the verification.
  void help() noexcept {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      ++running_;
    }
    work();
    std::lock_guard lock(mutex_);
    --running_;
    done_.notify_all();
  }
  // On the calling thread: works, then waits for the helpers that are still working.
  Result<std::vector<DatasetManifest>> finish() {
    work();
    std::unique_lock lock(mutex_);
    closed_ = true;
    done_.wait(lock, [&] { return running_ == 0; });
    std::vector<DatasetManifest> manifests;
    manifests.reserve(results_.size());
    for (auto& result : results_) {
      if (!result) break;  // not started: an earlier one failed
      if (!*result) return std::unexpected(std::move(*result).error());
      manifests.push_back(std::move(**result));
    }
    return manifests;
  }

 private:
  void work() noexcept {
    for (std::size_t i; (i = next_.fetch_add(1)) < ids_.size();) {
      Result<DatasetManifest> result = verify(ids_[i]);
      if (!result) next_.store(ids_.size());
      results_[i] = std::move(result);
    }
  }
  Result<DatasetManifest> verify(const std::string& id) noexcept {
    try {
      return datasets::verify_listed_dataset(root_, id);
    } catch (const std::exception& e) {
      return support::fail(datasets::storage_error(e.what()));
    }
  }

  const fs::path root_;
  const std::vector<std::string> ids_;
  std::vector<std::optional<Result<DatasetManifest>>> results_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t running_ = 0;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<DatasetsState> DatasetsState::create(const AppHandle& app, SpawnBlocking side_by_side) {
  auto state = std::make_unique<DatasetsState>();
  state->folder = below(app.paths.data_dir, "datasets");
  state->side_by_side = std::move(side_by_side);
  return state;
}

Result<std::vector<DatasetManifest>> list_verified_datasets(const fs::path& root, const SpawnBlocking& side_by_side) {
  VELMAR_TRY(std::vector<std::string> ids, datasets::stored_dataset_ids(root));
  const std::size_t count = ids.size();
  auto verification = std::make_shared<Verification>(root, std::move(ids));
  if (side_by_side && count > 1) {
    const std::size_t cores = std::max(2u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min({count, kMaxSideBySide, cores}) - 1;
    try {
      for (std::size_t h = 0; h < helpers; ++h) side_by_side([verification] { verification->help(); });
    } catch (...) {
      // Fewer helpers: the calling thread still verifies whatever is left.
    }
  }
  return verification->finish();
}

}  // namespace velmar::app
