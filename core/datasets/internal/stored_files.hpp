#pragma once
// The two files of a stored dataset as an open reads them or a store writes them, so that a later
// open that finds the same bytes can answer the dataset they were verified to hold instead of
// importing them again.
//   VELMAR_TRY(OpenedFiles opened, open_stored_files(root, id, nullptr));   // open_dataset's steps
//   KeptDataset kept{std::move(opened.files), std::make_shared<const Dataset>(std::move(*opened.imported))};
//   VELMAR_TRY(OpenedFiles again, open_stored_files(root, id, &kept));      // no import while unchanged
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "datasets/dataset.hpp"
#include "datasets/result.hpp"
#include "support/files.hpp"

namespace velmar::datasets::internal {

struct StoredFiles {
  std::string manifest_text;
  std::string csv;
};

// Files read and verified, and the dataset they hold.
struct KeptDataset {
  StoredFiles files;
  std::shared_ptr<const Dataset> dataset;

  // What the files and the dataset take in memory.
  [[nodiscard]] std::size_t bytes() const;
};

struct OpenedFiles {
  StoredFiles files;
  // The verified dataset; none when the files are the known ones.
  std::optional<Dataset> imported;
};

// open_dataset's steps on the folder `id` of the datasets root. When `known` was read and verified
// from the same folder before and its files still hold those very bytes, the import is left out:
// import_csv gives the same result for the same bytes, name and spec, so every refusal stays the
// one a full open gives.
[[nodiscard]] Result<OpenedFiles> open_stored_files(const support::Folder& root, std::string_view id,
                                                    const KeptDataset* known);

// store_dataset's steps up to the dataset being stored under its id.
struct StoreOutcome {
  support::Folder root;
  std::string id;
  // The dataset written now with the text of its manifest; none when the id was stored already, to
  // be opened.
  std::optional<Dataset> written;
  std::string manifest_text;
};
[[nodiscard]] Result<StoreOutcome> store_new_files(const std::filesystem::path& root, std::string_view bytes,
                                                   std::string_view file_name, ImportSpec spec);

}  // namespace velmar::datasets::internal
