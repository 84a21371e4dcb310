#include "datasets/internal/stored_files.hpp"

#include <cerrno>
#include <optional>
#include <utility>

#include "datasets/csv_import.hpp"
#include "datasets/dataset_store.hpp"
#include "datasets/manifest_json.hpp"
#include "datasets/storage_error.hpp"
#include "support/random.hpp"

namespace velmar::datasets::internal {

namespace {

using support::Folder;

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

// Both files written into a fresh temporary folder, renamed to the id; false when the id's folder
// appeared meanwhile.
Result<bool> write_dataset(const Folder& root, std::string_view bytes, const Dataset& dataset,
                           const std::string& manifest_text) {
  const std::string temp_name = ".import-" + support::uuid_v4();
  VELMAR_TRY(Folder temp, root.make_new_folder(temp_name));
  const TemporaryFolder removal(root, temp_name);
  VELMAR_CHECK(temp.write_new("original.csv", bytes));
  VELMAR_CHECK(temp.write_new("manifest.json", manifest_text));
  auto renamed = root.rename_no_replace(temp_name, dataset.manifest.id);
  if (renamed) return true;
  VELMAR_TRY(std::optional<Folder> existing, root.folder_if_exists(dataset.manifest.id));
  if (existing) return false;
  return fail(std::move(renamed).error());
}


// The file, at most `limit` bytes; a missing file is named, since its folder exists.
Result<std::string> read_bounded(const support::Folder& folder, std::string_view name, std::size_t limit,
                                 std::string_view over_limit_message) {
  VELMAR_TRY(std::optional<support::BoundedRead> read, folder.read_bounded_if_exists(name, limit));
  if (!read) return fail(support::os_error(kStorageCode, ENOENT).in_context(name));
  if (read->over_limit) return fail(storage_error(over_limit_message));
  return std::move(read->bytes);
}

Result<DatasetManifest> checked_manifest(std::string_view text, std::string_view id) {
  auto manifest = manifest_from_json(text);
  if (!manifest) return fail(storage_json_error(manifest.error()));
  if (manifest->format_version != 1 || manifest->id != id) {
    return fail(storage_error("Unsupported or mismatched dataset manifest."));
  }
  return std::move(*manifest);
}

}  // namespace

std::size_t KeptDataset::bytes() const {
  return sizeof(KeptDataset) + files.manifest_text.size() + files.csv.size() + sizeof(Dataset) +
         dataset->candles.size() * sizeof(Candle);
}

Result<OpenedFiles> open_stored_files(const support::Folder& root, std::string_view id, const KeptDataset* known) {
  VELMAR_TRY(support::Folder folder, root.folder(id));
  OpenedFiles out;
  StoredFiles& files = out.files;
  VELMAR_TRY(files.manifest_text,
             read_bounded(folder, "manifest.json", kMaxManifestBytes, "Dataset manifest exceeds its size limit."));
  // The same manifest text reads and checks as it did before.
  const bool same_manifest = known != nullptr && known->files.manifest_text == files.manifest_text;
  DatasetManifest manifest;
  if (same_manifest) {
    manifest = known->dataset->manifest;
  } else {
    VELMAR_TRY(manifest, checked_manifest(files.manifest_text, id));
  }
  VELMAR_TRY(files.csv, read_bounded(folder, "original.csv", kMaxCsvBytes, "Stored CSV exceeds its size limit."));
  if (same_manifest && known->files.csv == files.csv) return out;
  VELMAR_TRY(Dataset dataset, import_csv(files.csv, manifest.file_name, manifest.spec));
  if (dataset.manifest != manifest) {
    return fail(storage_error("Stored dataset failed its integrity check. It was not modified."));
  }
  out.imported = std::move(dataset);
  return out;
}

Result<StoreOutcome> store_new_files(const std::filesystem::path& root, std::string_view bytes,
                                     std::string_view file_name, ImportSpec spec) {
  VELMAR_TRY(Dataset dataset, import_csv(bytes, file_name, std::move(spec)));
  auto folder = Folder::create(root, kStorageCode);
  if (!folder) return fail(std::move(folder).error().in_context(kStoring));
  StoreOutcome out{std::move(*folder), dataset.manifest.id, std::nullopt, {}};
  VELMAR_TRY(std::optional<Folder> existing, out.root.folder_if_exists(out.id));
  if (existing) return out;
  auto manifest_text = manifest_to_json(dataset.manifest);
  if (!manifest_text) return fail(storage_json_error(manifest_text.error()).in_context(kStoring));
  auto written = write_dataset(out.root, bytes, dataset, *manifest_text);
  if (!written) return fail(std::move(written).error().in_context(kStoring));
  if (*written) {
    out.written = std::move(dataset);
    out.manifest_text = std::move(*manifest_text);
  }
  return out;
}

}  // namespace velmar::datasets::internal
