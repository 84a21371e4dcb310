#pragma once
// The dataset store: one folder per dataset under the datasets root, named by the dataset id and
// holding original.csv and manifest.json; written once by a rename, verified by a re-import on
// every open, never changed or deleted.
//   VELMAR_TRY(Dataset stored, store_dataset(root, bytes, "btc.csv", spec));
//   VELMAR_TRY(Dataset again, open_dataset(root, stored.manifest.id));
//   VELMAR_TRY(auto manifests, list_stored_datasets(root));   // sorted by id
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/dataset.hpp"
#include "datasets/result.hpp"

namespace velmar::datasets {

inline constexpr std::size_t kMaxManifestBytes = 16'384;

// Imports the bytes and stores them, or opens the dataset already stored under the same id.
[[nodiscard]] Result<Dataset> store_dataset(const std::filesystem::path& root, std::string_view bytes,
                                            std::string_view file_name, ImportSpec spec);
// Re-imports the stored CSV and checks that it yields the stored manifest.
[[nodiscard]] Result<Dataset> open_dataset(const std::filesystem::path& root, std::string_view id);
// The manifests of every dataset folder, in ascending id order; one damaged dataset fails the whole
// with verify_listed_dataset's error.
[[nodiscard]] Result<std::vector<DatasetManifest>> list_stored_datasets(const std::filesystem::path& root);

// Which entries of the root are datasets: folders (not links) named by 64 lowercase hexadecimal
// digits, in ascending order; none when the root does not exist.
[[nodiscard]] Result<std::vector<std::string>> stored_dataset_ids(const std::filesystem::path& root);
// The manifest of a listed dataset, opened and verified; a failure names the dataset
// ("Dataset <id>: Row 6, OHLC: ...").
[[nodiscard]] Result<DatasetManifest> verify_listed_dataset(const std::filesystem::path& root, std::string_view id);

}  // namespace velmar::datasets
