#pragma once
// The tries journal runs/tries.jsonl under the datasets root: one compact JSON value per line,
// appended and never rewritten. A damaged line costs only that line. The journal is held while it
// is read and appended, so that a run reads the tries before it and appends its own as one step.
//   const TriesJournal journal = TriesJournal::hold(root);
//   VELMAR_TRY(std::vector<support::Json> tries, journal.read_tries());
//   VELMAR_CHECK(journal.append_try(record));
#include <filesystem>
#include <mutex>
#include <vector>

#include "datasets/result.hpp"
#include "support/json.hpp"

namespace velmar::datasets {

// The journal of one datasets root, held by one caller of this process at a time.
class TriesJournal {
 public:
  // Waits until no other caller holds the journal of `root`.
  [[nodiscard]] static TriesJournal hold(const std::filesystem::path& root);

  // The values of the lines that read as JSON, in file order; an empty list when there is no journal.
  [[nodiscard]] Result<std::vector<support::Json>> read_tries() const;
  // Appends the record as one line; a line left unfinished by an interrupted append is ended first.
  [[nodiscard]] Result<void> append_try(const support::Json& record) const;

 private:
  TriesJournal(std::filesystem::path root, std::unique_lock<std::mutex> lock)
      : root_(std::move(root)), lock_(std::move(lock)) {}

  std::filesystem::path root_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace velmar::datasets
