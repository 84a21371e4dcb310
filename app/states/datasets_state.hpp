#pragma once
// The datasets state: the datasets root folder, the datasets that runs opened, kept while their files
// hold the same bytes, the memory run reports are written into, and where the listing verifies
// stored datasets side by side; nothing is created on disk at start-up.
//   auto state = DatasetsState::create(app, [&](auto job) { runtime.spawn_blocking(std::move(job)); });
//   VELMAR_TRY(auto dataset, state->opened.open(*state->folder, id));   // checked as open_dataset checks
//   VELMAR_TRY(auto manifests, list_verified_datasets(*state->folder, state->side_by_side));
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "datasets/dataset.hpp"
#include "datasets/dataset_cache.hpp"
#include "runs/run_completion.hpp"
#include "support/coded_error.hpp"

namespace velmar::app {

// Starts a job that must not throw on another thread (the runtime's blocking pool).
using SpawnBlocking = std::function<void(std::function<void()>)>;

struct DatasetsState {
  static constexpr std::string_view state_name = "DatasetsState";
  // "datasets" under the application data folder, or the text of the error met at start-up.
  FolderOrError folder;
  // Empty: the listing verifies one dataset after another on the calling thread.
  SpawnBlocking side_by_side;
  // The datasets that imports and runs opened.
  datasets::DatasetCache opened;
  // Where run reports are written before they are stored.
  runs::ReportBuffer reports;

  // Never fails: a folder that cannot be found stays inside the state as its error text.
  [[nodiscard]] static std::unique_ptr<DatasetsState> create(const AppHandle& app, SpawnBlocking side_by_side = {});
};

// The manifests of every stored dataset, in ascending id order, each opened and verified in full; the
// datasets are verified side by side, and the first one in id order that fails is the answer.
// The datasets are those of datasets::stored_dataset_ids, each checked by verify_listed_dataset.
[[nodiscard]] support::Result<std::vector<datasets::DatasetManifest>> list_verified_datasets(
    const std::filesystem::path& root, const SpawnBlocking& side_by_side);

}  // namespace velmar::app
