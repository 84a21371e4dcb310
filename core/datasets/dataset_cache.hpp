#pragma once
// Verified datasets kept between runs. A stored dataset never changes and its id is the digest of
// its contents, so an open whose two files still hold the bytes verified before answers the kept
// dataset; files that differ are imported and checked again, and their kept dataset is dropped.
// The least recently used datasets go first once the kept bytes pass the budget. Safe to use from
// several threads; the files are read and checked outside the lock.
//   DatasetCache cache;
//   VELMAR_TRY(std::shared_ptr<const Dataset> d, cache.open(root, id));   // as open_dataset answers
//   VELMAR_TRY(auto stored, cache.store(root, bytes, "btc.csv", spec));  // as store_dataset answers
#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "datasets/dataset.hpp"
#include "datasets/internal/stored_files.hpp"
#include "datasets/result.hpp"

namespace velmar::datasets {

// Room for several datasets of 100,000 candles: each keeps its CSV and its candles.
inline constexpr std::size_t kDatasetCacheBytes = std::size_t{128} << 20;

class DatasetCache {
 public:
  explicit DatasetCache(std::size_t byte_budget = kDatasetCacheBytes) : budget_(byte_budget) {}
  DatasetCache(const DatasetCache&) = delete;
  DatasetCache& operator=(const DatasetCache&) = delete;

  // What open_dataset answers, the same dataset or the same refusal; the stored files are read on
  // every call.
  [[nodiscard]] Result<std::shared_ptr<const Dataset>> open(const std::filesystem::path& root, std::string_view id);
  // What store_dataset answers; the dataset written or opened is kept, and the same CSV stored
  // again with the same name and spec answers it while its files hold the same bytes.
  [[nodiscard]] Result<std::shared_ptr<const Dataset>> store(const std::filesystem::path& root, std::string_view bytes,
                                                            std::string_view file_name, ImportSpec spec);

  // The bytes the kept datasets take, at most the budget.
  [[nodiscard]] std::size_t kept_bytes() const;

 private:
  // The inputs of a store that answered a kept dataset: the same CSV stored again with them answers
  // it again without being imported, as store_dataset answers the dataset already stored.
  struct StoreInputs {
    std::string file_name;
    ImportSpec spec;
  };
  struct Entry {
    std::string root;
    std::string id;
    std::shared_ptr<const internal::KeptDataset> kept;
    std::optional<StoreInputs> stored_with;
  };

  [[nodiscard]] Result<std::shared_ptr<const Dataset>> open_in(const support::Folder& root, std::string_view id);
  // Under the lock.
  [[nodiscard]] std::list<Entry>::iterator entry_of(const std::string& root, std::string_view id);
  void drop(std::list<Entry>::iterator entry);
  // Each takes the lock.
  [[nodiscard]] std::shared_ptr<const internal::KeptDataset> find(const std::string& root, std::string_view id);
  void forget(const std::string& root, std::string_view id);
  void keep(const std::string& root, std::string_view id, std::shared_ptr<const internal::KeptDataset> kept);
  // The id of the kept dataset that `bytes` stored with these inputs answered, if any.
  [[nodiscard]] std::optional<std::string> stored_id(const std::string& root, std::string_view bytes,
                                                     const StoreInputs& inputs);
  void note_stored(const std::string& root, std::string_view id, StoreInputs inputs);

  const std::size_t budget_;
  mutable std::mutex mutex_;
  // Most recently used first.
  std::list<Entry> entries_;
  std::size_t bytes_ = 0;
};

}  // namespace velmar::datasets
