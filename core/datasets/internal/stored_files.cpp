#include "datasets/internal/stored_files.hpp"

#include <cerrno>
#include <future>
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

// A new temporary folder of the root that a dataset's files are written into before it is renamed
// to the id; removed with what it holds when it goes out of scope unless it was renamed.
class ImportFolder {
 public:
  explicit ImportFolder(const Folder& root) : root_(root), name_(".import-" + support::uuid_v4()) {}
  ImportFolder(const ImportFolder&) = delete;
  ImportFolder& operator=(const ImportFolder&) = delete;
  ~ImportFolder() {
    if (temp_ && !renamed_) root_.remove_tree(name_);
  }

  Result<void> make() {
    VELMAR_TRY(temp_, root_.make_new_folder(name_));
    return {};
  }
  // A new file in the made folder, synced.
  [[nodiscard]] Result<void> write(std::string_view name, std::string_view bytes) const {
    return temp_->write_new(name, bytes);
  }
  // False when a folder of that id appeared meanwhile.
  Result<bool> rename_to(std::string_view id) {
    auto renamed = root_.rename_no_replace(name_, id);
    if (renamed) {
      renamed_ = true;
      return true;
    }
    VELMAR_TRY(std::optional<Folder> existing, root_.folder_if_exists(id));
    if (existing) return false;
    return fail(std::move(renamed).error());
  }

 private:
  const Folder& root_;
  std::string name_;
  std::optional<Folder> temp_;
  bool renamed_ = false;
};

// Both files written into a fresh import folder, renamed to the id; false when the id's folder
// appeared meanwhile.
Result<bool> write_dataset(const Folder& root, std::string_view bytes, const std::string& manifest_text,
                           std::string_view id) {
  ImportFolder folder(root);
  VELMAR_CHECK(folder.make());
  VELMAR_CHECK(folder.write("original.csv", bytes));
  VELMAR_CHECK(folder.write("manifest.json", manifest_text));
  return folder.rename_to(id);
}

// original.csv written into an import folder on another thread while the CSV is read: the bytes
// stored are the call's, known before they are read. When no thread can be had, it is written on
// finishing.
class CsvWrittenBeside {
 public:
  CsvWrittenBeside(const Folder& root, std::string_view bytes) : folder_(root), made_(folder_.make()) {
    if (made_) {
      written_ = std::async(std::launch::async | std::launch::deferred,
                            [this, bytes] { return folder_.write("original.csv", bytes); });
    }
  }

  // What write_dataset does, its faults named in the same order; manifest.json is written while
  // original.csv may still be syncing.
  Result<bool> finish(const std::string& manifest_text, std::string_view id) {
    VELMAR_CHECK(made_);
    const Result<void> manifest = folder_.write("manifest.json", manifest_text);
    VELMAR_CHECK(written_.get());
    VELMAR_CHECK(manifest);
    return folder_.rename_to(id);
  }

 private:
  ImportFolder folder_;
  Result<void> made_;
  // Waited for on destruction, before the folder goes (a write never started is not).
  std::future<Result<void>> written_;
};

// The root when it is there already; errors are left to Folder::create after the import.
std::optional<Folder> existing_root(const std::filesystem::path& root) {
  auto folder = Folder::open_if_exists(root, kStorageCode);
  if (!folder) return std::nullopt;
  return std::move(*folder);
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

// A root that is there already has original.csv written while the CSV is read; one that is not is
// made only once the CSV imports, so a refused CSV leaves nothing behind either way.
Result<StoreOutcome> store_new_files(const std::filesystem::path& root, std::string_view bytes,
                                     std::string_view file_name, ImportSpec spec) {
  std::optional<Folder> folder = existing_root(root);
  std::optional<CsvWrittenBeside> beside;
  if (folder) beside.emplace(*folder, bytes);
  VELMAR_TRY(Dataset dataset, import_csv(bytes, file_name, std::move(spec)));
  if (!folder) {
    auto created = Folder::create(root, kStorageCode);
    if (!created) return fail(std::move(created).error().in_context(kStoring));
    folder = std::move(*created);
  }
  std::string id = dataset.manifest.id;
  VELMAR_TRY(std::optional<Folder> existing, folder->folder_if_exists(id));
  std::optional<Dataset> written;
  std::string manifest_text;
  if (!existing) {
    auto text = manifest_to_json(dataset.manifest);
    if (!text) return fail(storage_json_error(text.error()).in_context(kStoring));
    auto stored = beside ? beside->finish(*text, id) : write_dataset(*folder, bytes, *text, id);
    if (!stored) return fail(std::move(stored).error().in_context(kStoring));
    if (*stored) {
      written = std::move(dataset);
      manifest_text = std::move(*text);
    }
  }
  beside.reset();  // its folder renamed or removed while the root is still open here
  return StoreOutcome{std::move(*folder), std::move(id), std::move(written), std::move(manifest_text)};
}

}  // namespace velmar::datasets::internal
