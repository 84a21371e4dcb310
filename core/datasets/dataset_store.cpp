#include "datasets/dataset_store.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "datasets/csv_import.hpp"
#include "datasets/hex_digest.hpp"
#include "datasets/manifest_json.hpp"
#include "datasets/storage_error.hpp"
#include "support/files.hpp"
#include "support/random.hpp"

namespace velmar::datasets {

namespace fs = std::filesystem;
using support::Folder;

namespace {

constexpr std::string_view kStoring = "The dataset could not be stored";

// Removes a temporary folder and its contents when it goes out of scope, ignoring errors; nothing
// is left to remove once the folder has been renamed to its id.
class TemporaryFolder {
 public:
  TemporaryFolder(const Folder& root, std::string name) : root_(root), name_(std::move(name)) {}
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() { root_.remove_tree(name_); }

 private:
  const Folder& root_;
  std::string name_;
};

// The file, at most `limit` bytes; a missing file is named, since its folder exists.
Result<std::string> read_bounded(const Folder& folder, std::string_view name, std::size_t limit,
                                 std::string_view over_limit_message) {
  VELMAR_TRY(std::optional<support::BoundedRead> read, folder.read_bounded_if_exists(name, limit));
  if (!read) return fail(support::os_error(kStorageCode, ENOENT).in_context(name));
  if (read->over_limit) return fail(storage_error(over_limit_message));
  return std::move(read->bytes);
}

Result<Dataset> open_dataset_in(const Folder& root, std::string_view id) {
  VELMAR_TRY(Folder folder, root.folder(id));
  VELMAR_TRY(std::string manifest_text,
             read_bounded(folder, "manifest.json", kMaxManifestBytes, "Dataset manifest exceeds its size limit."));
  auto manifest = manifest_from_json(manifest_text);
  if (!manifest) return fail(storage_json_error(manifest.error()));
  if (manifest->format_version != 1 || manifest->id != id) {
    return fail(storage_error("Unsupported or mismatched dataset manifest."));
  }
  VELMAR_TRY(std::string csv,
             read_bounded(folder, "original.csv", kMaxCsvBytes, "Stored CSV exceeds its size limit."));
  VELMAR_TRY(Dataset dataset, import_csv(csv, manifest->file_name, manifest->spec));
  if (dataset.manifest != *manifest) {
    return fail(storage_error("Stored dataset failed its integrity check. It was not modified."));
  }
  return dataset;
}

// Both files written into a fresh temporary folder, renamed to the id; false when the id's folder
// appeared meanwhile.
Result<bool> write_dataset(const Folder& root, std::string_view bytes, const Dataset& dataset) {
  auto manifest_text = manifest_to_json(dataset.manifest);
  if (!manifest_text) return fail(storage_json_error(manifest_text.error()));
  const std::string temp_name = ".import-" + support::uuid_v4();
  VELMAR_TRY(Folder temp, root.make_new_folder(temp_name));
  const TemporaryFolder removal(root, temp_name);
  VELMAR_CHECK(temp.write_new("original.csv", bytes));
  VELMAR_CHECK(temp.write_new("manifest.json", *manifest_text));
  auto renamed = root.rename_no_replace(temp_name, dataset.manifest.id);
  if (renamed) return true;
  VELMAR_TRY(std::optional<Folder> existing, root.folder_if_exists(dataset.manifest.id));
  if (existing) return false;
  return fail(std::move(renamed).error());
}

}  // namespace

Result<Dataset> store_dataset(const fs::path& root, std::string_view bytes, std::string_view file_name,
                              ImportSpec spec) {
  VELMAR_TRY(Dataset dataset, import_csv(bytes, file_name, std::move(spec)));
  auto folder = Folder::create(root, kStorageCode);
  if (!folder) return fail(std::move(folder).error().in_context(kStoring));
  VELMAR_TRY(std::optional<Folder> existing, folder->folder_if_exists(dataset.manifest.id));
  if (existing) return open_dataset_in(*folder, dataset.manifest.id);
  auto written = write_dataset(*folder, bytes, dataset);
  if (!written) return fail(std::move(written).error().in_context(kStoring));
  if (!*written) return open_dataset_in(*folder, dataset.manifest.id);
  return dataset;
}

Result<Dataset> open_dataset(const fs::path& root, std::string_view id) {
  if (!is_hex_digest(id)) return fail("dataset_id", "Invalid dataset identifier.");
  VELMAR_TRY(Folder folder, Folder::open(root, kStorageCode));
  return open_dataset_in(folder, id);
}

Result<std::vector<std::string>> stored_dataset_ids(const fs::path& root) {
  VELMAR_TRY(std::optional<Folder> folder, Folder::open_if_exists(root, kStorageCode));
  std::vector<std::string> ids;
  if (!folder) return ids;
  VELMAR_TRY(std::vector<support::FolderEntry> entries, folder->entries());
  for (support::FolderEntry& entry : entries) {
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
    VELMAR_TRY(DatasetManifest manifest, verify_listed_dataset(root, id));
    manifests.push_back(std::move(manifest));
  }
  return manifests;
}

}  // namespace velmar::datasets
