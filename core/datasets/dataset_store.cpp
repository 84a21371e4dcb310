#include "datasets/dataset_store.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "datasets/csv_import.hpp"
#include "datasets/hex_digest.hpp"
#include "datasets/internal/paths.hpp"
#include "datasets/manifest_json.hpp"
#include "datasets/storage_error.hpp"
#include "support/files.hpp"
#include "support/random.hpp"

namespace velmar::datasets {

namespace fs = std::filesystem;

namespace {

// Removes a temporary folder and its contents when it goes out of scope, ignoring errors; nothing
// is left to remove once the folder has been renamed to its id.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(fs::path path) : path_(std::move(path)) {}
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Result<void> create_folder(const fs::path& path) {
  std::error_code ec;
  if (!fs::create_directory(path, ec)) {
    return fail(storage_io_error(ec ? ec : std::make_error_code(std::errc::file_exists)));
  }
  return {};
}

Result<std::string> read_bounded(const fs::path& path, std::size_t limit, std::string_view over_limit_message) {
  VELMAR_TRY(support::BoundedRead read, support::read_file_bounded(path, limit, kStorageCode));
  if (read.over_limit) return fail(storage_error(over_limit_message));
  return std::move(read.bytes);
}

// Writes both files into a fresh temporary folder and renames it to the id.
Result<Dataset> write_dataset(const fs::path& root, std::string_view bytes, Dataset dataset) {
  const fs::path target = root / dataset.manifest.id;
  auto manifest_text = manifest_to_json(dataset.manifest);
  if (!manifest_text) return fail(storage_json_error(manifest_text.error()));

  const fs::path temp_path = root / (".import-" + support::uuid_v4());
  VELMAR_CHECK(create_folder(temp_path));
  const TemporaryFolder temp(temp_path);
  VELMAR_CHECK(support::write_new_file(temp.path() / "original.csv", bytes, kStorageCode));
  VELMAR_CHECK(support::write_new_file(temp.path() / "manifest.json", *manifest_text, kStorageCode));
  auto renamed = support::rename_no_replace(temp.path(), target, kStorageCode);
  if (renamed) return dataset;
  if (internal::exists_no_follow(target)) return open_dataset(root, dataset.manifest.id);
  return fail(std::move(renamed).error());
}

}  // namespace

Result<Dataset> store_dataset(const fs::path& root, std::string_view bytes, std::string_view file_name,
                              ImportSpec spec) {
  VELMAR_TRY(Dataset dataset, import_csv(bytes, file_name, std::move(spec)));
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return fail(storage_io_error(ec));
  if (internal::exists_no_follow(root / dataset.manifest.id)) return open_dataset(root, dataset.manifest.id);
  return write_dataset(root, bytes, std::move(dataset));
}

Result<Dataset> open_dataset(const fs::path& root, std::string_view id) {
  if (!is_hex_digest(id)) return fail("dataset_id", "Invalid dataset identifier.");
  const fs::path folder = root / std::string(id);
  VELMAR_TRY(std::string manifest_text,
             read_bounded(folder / "manifest.json", kMaxManifestBytes, "Dataset manifest exceeds its size limit."));
  auto manifest = manifest_from_json(manifest_text);
  if (!manifest) return fail(storage_json_error(manifest.error()));
  if (manifest->format_version != 1 || manifest->id != id) {
    return fail(storage_error("Unsupported or mismatched dataset manifest."));
  }
  VELMAR_TRY(std::string csv,
             read_bounded(folder / "original.csv", kMaxCsvBytes, "Stored CSV exceeds its size limit."));
  VELMAR_TRY(Dataset dataset, import_csv(csv, manifest->file_name, manifest->spec));
  if (dataset.manifest != *manifest) {
    return fail(storage_error("Stored dataset failed its integrity check. It was not modified."));
  }
  return dataset;
}

Result<std::vector<DatasetManifest>> list_stored_datasets(const fs::path& root) {
  std::error_code ec;
  if (!fs::exists(fs::status(root, ec)) || ec) return std::vector<DatasetManifest>{};
  fs::directory_iterator entries(root, ec);
  if (ec) return fail(storage_io_error(ec));
  std::vector<DatasetManifest> manifests;
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) return fail(storage_io_error(ec));
    const std::string name = entries->path().filename().string();
    if (!is_hex_digest(name)) continue;
    const fs::file_status status = entries->symlink_status(ec);
    if (ec) return fail(storage_io_error(ec));
    if (!fs::is_directory(status)) continue;
    VELMAR_TRY(Dataset dataset, open_dataset(root, name));
    manifests.push_back(std::move(dataset.manifest));
  }
  if (ec) return fail(storage_io_error(ec));
  std::sort(manifests.begin(), manifests.end(),
            [](const DatasetManifest& a, const DatasetManifest& b) { return a.id < b.id; });
  return manifests;
}

}  // namespace velmar::datasets
