/*
 * Answers opens and stores of datasets from memory where it can, but only after the files on disk
 * have been looked at again. Both public calls go through open_in, which finds a kept dataset, has
 * the stored files checked against it and keeps whatever had to be imported anew. A store first
 * looks for a kept dataset with equal inputs, and otherwise writes new files and keeps the result.
 * The entry list and its byte count change together under one mutex, which is held for lookups and
 * updates but not while stored files are read or written.
 */
#include "datasets/dataset_cache.hpp"

#include <algorithm>
#include <future>
#include <utility>

#include "datasets/hex_digest.hpp"
#include "datasets/storage_error.hpp"
#include "support/allocator.hpp"

namespace velmar::datasets {

namespace fs = std::filesystem;

namespace {

// Whether a kept CSV holds `bytes`. Blocks spread over them are compared first: CSVs of one size
// that differ (a file edited in place, a last row changed) mostly differ in one of them, and are
// then told apart without being read whole.
bool same_bytes(std::string_view kept, std::string_view bytes) {
  constexpr std::size_t kBlocks = 16;
  constexpr std::size_t kBlockBytes = 4096;
  if (kept.size() != bytes.size()) return false;
  // Up to 65,536 bytes the blocks would cover the whole text, so the full comparison below is
  // enough.
  if (kept.size() > kBlocks * kBlockBytes) {
    for (std::size_t k = 0; k < kBlocks; ++k) {
      // For 100,000 bytes the blocks start at 0, 6,393, 12,787 and so on up to 95,904, which is
      // 4,096 short of the end.
      const std::size_t at = k * (kept.size() - kBlockBytes) / (kBlocks - 1);  // the last block ends the text
      if (kept.substr(at, kBlockBytes) != bytes.substr(at, kBlockBytes)) return false;
    }
  }
  // Equal blocks prove nothing about the bytes between them, so a match still needs the whole
  // comparison.
  return kept == bytes;
}

}  // namespace

Result<std::shared_ptr<const Dataset>> DatasetCache::open(const fs::path& root, std::string_view id) {
  if (!is_hex_digest(id)) return fail("dataset_id", "Invalid dataset identifier.");
  VELMAR_TRY(support::Folder folder, support::Folder::open(root, kStorageCode));
  return open_in(folder, id);
}

Result<std::shared_ptr<const Dataset>> DatasetCache::store(const fs::path& root, std::string_view bytes,
                                                           std::string_view file_name, ImportSpec spec) {
  StoreInputs inputs{std::string(file_name), std::move(spec)};
  // import_csv answers the same id for the same inputs; a kept dataset whose folder is gone or
  // differs is stored as the first time.
  if (auto folder = support::Folder::open(root, kStorageCode)) {
    // A failure of open_in is not returned here: it has already dropped the stale entry, and the
    // full store below decides the answer.
    if (const auto id = stored_id(folder->path().string(), bytes, inputs)) {
      if (auto opened = open_in(*folder, *id)) return opened;
    }
  }
  // The copy kept of a CSV stored now is made while it is read and written (here, when no thread
  // can be had).
  std::future<std::string> csv = std::async(std::launch::async | std::launch::deferred, [bytes] {
    std::string copy;
    copy.resize_and_overwrite(bytes.size(), [bytes](char* data, std::size_t size) {
      // The advice comes before the copy first writes to the buffer.
      support::advise_huge_pages(data, size);
      std::ranges::copy(bytes, data);
      return size;
    });
    return copy;
  });
  // On an early return the future's destructor waits for a copy already running, so `bytes` is not
  // read after the call ends. The spec is not moved, because note_stored needs it later.
  VELMAR_TRY(internal::StoreOutcome stored, internal::store_new_files(root, bytes, file_name, inputs.spec));
  const std::string root_name = stored.root.path().string();
  std::shared_ptr<const Dataset> dataset;
  if (!stored.written) {
    // The id was on disk already, so its files are verified and kept like any other open.
    VELMAR_TRY(dataset, open_in(stored.root, stored.id));
  } else {
    auto kept = std::make_shared<internal::KeptDataset>(
        internal::KeptDataset{{std::move(stored.manifest_text), csv.get()},
                              std::make_shared<const Dataset>(std::move(*stored.written))});
    dataset = kept->dataset;
    keep(root_name, stored.id, std::move(kept));
  }
  note_stored(root_name, stored.id, std::move(inputs));
  return dataset;
}

std::size_t DatasetCache::kept_bytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

Result<std::shared_ptr<const Dataset>> DatasetCache::open_in(const support::Folder& root, std::string_view id) {
  const std::string root_name = root.path().string();
  // Holding the shared pointer keeps the dataset alive for the check even if another thread drops
  // its entry meanwhile.
  const std::shared_ptr<const internal::KeptDataset> known = find(root_name, id);
  auto opened = internal::open_stored_files(root, id, known.get());
  if (!opened) {
    if (known) forget(root_name, id);
    return fail(std::move(opened).error());
  }
  // No import means the files matched `known`, which relies on open_stored_files importing
  // whenever it is given null.
  if (!opened->imported) return known->dataset;
  auto kept = std::make_shared<internal::KeptDataset>(internal::KeptDataset{
      std::move(opened->files), std::make_shared<const Dataset>(std::move(*opened->imported))});
  std::shared_ptr<const Dataset> dataset = kept->dataset;
  keep(root_name, id, std::move(kept));
  return dataset;
}

// The caller holds mutex_; locking it again here would deadlock.
std::list<DatasetCache::Entry>::iterator DatasetCache::entry_of(const std::string& root, std::string_view id) {
  return std::ranges::find_if(entries_, [&](const Entry& e) { return e.id == id && e.root == root; });
}

void DatasetCache::drop(std::list<Entry>::iterator entry) {
  bytes_ -= entry->kept->bytes();
  entries_.erase(entry);
}

std::shared_ptr<const internal::KeptDataset> DatasetCache::find(const std::string& root, std::string_view id) {
  const std::lock_guard lock(mutex_);
  const auto found = entry_of(root, id);
  if (found == entries_.end()) return nullptr;
  // Splicing moves the node without invalidating `found`, so it can still be read below.
  entries_.splice(entries_.begin(), entries_, found);
  return found->kept;
}

void DatasetCache::forget(const std::string& root, std::string_view id) {
  const std::lock_guard lock(mutex_);
  if (const auto found = entry_of(root, id); found != entries_.end()) drop(found);
}

void DatasetCache::keep(const std::string& root, std::string_view id, std::shared_ptr<const internal::KeptDataset> kept) {
  const std::size_t size = kept->bytes();
  const std::lock_guard lock(mutex_);
  if (const auto found = entry_of(root, id); found != entries_.end()) drop(found);
  // The older entry is gone by now, even when the new one is too large to keep. Past this point
  // the loop must end, since an empty list leaves bytes_ at 0.
  if (size > budget_) return;
  while (bytes_ + size > budget_) drop(std::prev(entries_.end()));
  entries_.push_front(Entry{root, std::string(id), std::move(kept), std::nullopt});
  bytes_ += size;
}

std::optional<std::string> DatasetCache::stored_id(const std::string& root, std::string_view bytes,
                                                   const StoreInputs& inputs) {
  const std::lock_guard lock(mutex_);
  // The cheap comparisons come first, so CSV bytes are compared only when root, name and spec
  // agree.
  const auto found = std::ranges::find_if(entries_, [&](const Entry& e) {
    return e.root == root && e.stored_with && e.stored_with->file_name == inputs.file_name &&
           e.stored_with->spec == inputs.spec && same_bytes(e.kept->files.csv, bytes);
  });
  if (found == entries_.end()) return std::nullopt;
  return found->id;
}

void DatasetCache::note_stored(const std::string& root, std::string_view id, StoreInputs inputs) {
  const std::lock_guard lock(mutex_);
  // Does nothing if the dataset was not kept. Later inputs replace earlier ones, so only the
  // latest name and spec take the short way.
  if (const auto found = entry_of(root, id); found != entries_.end()) found->stored_with = std::move(inputs);
}

}  // namespace velmar::datasets
