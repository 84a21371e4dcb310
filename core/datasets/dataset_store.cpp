/*
 * Stores, opens and lists datasets without keeping anything in memory between calls. Opening is
 * the common path: a store that finds its id taken ends there, and listing opens the datasets one
 * by one to verify them. The root is opened as a Folder first, and the work on a dataset then goes
 * through that handle.
 */
#include "datasets/dataset_store.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "datasets/csv_import.hpp"
#include "datasets/hex_digest.hpp"
#include "datasets/internal/stored_files.hpp"
#include "datasets/manifest_json.hpp"
#include "datasets/storage_error.hpp"
#include "support/files.hpp"
#include "support/random.hpp"

namespace velmar::datasets {

namespace fs = std::filesystem;
using support::Folder;

namespace {

Result<Dataset> open_dataset_in(const Folder& root, std::string_view id) {
  // With null there is no kept dataset to compare with, so a success must carry an import; the
  // dereference below relies on that.
  auto opened = internal::open_stored_files(root, id, nullptr);
  if (!opened) return fail(std::move(opened).error());
  return std::move(*opened->imported);
}

}  // namespace

Result<Dataset> store_dataset(const fs::path& root, std::string_view bytes, std::string_view file_name,
                              ImportSpec spec) {
  VELMAR_TRY(internal::StoreOutcome stored, internal::store_new_files(root, bytes, file_name, std::move(spec)));
  if (stored.written) return std::move(*stored.written);
  // The id existed already, so the stored manifest is answered, with the file name of the first
  // store.
  return open_dataset_in(stored.root, stored.id);
}

Result<Dataset> open_dataset(const fs::path& root, std::string_view id) {
  if (!is_hex_digest(id)) return fail("dataset_id", "Invalid dataset identifier.");
  VELMAR_TRY(Folder folder, Folder::open(root, kStorageCode));
  return open_dataset_in(folder, id);
}

Result<std::vector<std::string>> stored_dataset_ids(const fs::path& root) {
  VELMAR_TRY(std::optional<Folder> folder, Folder::open_if_exists(root, kStorageCode));
  std::vector<std::string> ids;
  // A root not created yet counts as an empty store, not as an error.
  if (!folder) return ids;
  VELMAR_TRY(std::vector<support::FolderEntry> entries, folder->entries());
  for (support::FolderEntry& entry : entries) {
    // Temporary import folders, plain files and links are passed over without an error.
    if (entry.kind == support::EntryKind::folder && is_hex_digest(entry.name)) ids.push_back(std::move(entry.name));
  }
  std::ranges::sort(ids);
  return ids;
}

Result<DatasetManifest> verify_listed_dataset(const fs::path& root, std::string_view id) {
  auto dataset = open_dataset(root, id);
  if (!dataset) return fail(std::move(dataset).error().in_context("Dataset " + std::string(id)));
  return std::move(dataset->manifest);
}

Result<std::vector<DatasetManifest>> list_stored_datasets(const fs::path& root) {
  VELMAR_TRY(std::vector<std::string> ids, stored_dataset_ids(root));
  std::vector<DatasetManifest> manifests;
  manifests.reserve(ids.size());
  for (const std::string& id : ids) {
    // The first dataset that fails ends the listing, and the manifests gathered so far are
    // discarded.
    VELMAR_TRY(DatasetManifest manifest, verify_listed_dataset(root, id));
    manifests.push_back(std::move(manifest));
  }
  return manifests;
}

}  // namespace velmar::datasets
