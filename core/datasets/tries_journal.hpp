#pragma once
// The tries journal runs/tries.jsonl under the datasets root: one compact JSON value per line,
// appended and never rewritten. A damaged line costs only that line.
//   VELMAR_CHECK(append_try(root, record));
//   VELMAR_TRY(std::vector<support::Json> tries, read_tries(root));
#include <filesystem>
#include <vector>

#include "datasets/result.hpp"
#include "support/json.hpp"

namespace velmar::datasets {

// Appends the record as one line; a line left unfinished by an interrupted append is ended first.
// Appends of one process never interleave.
[[nodiscard]] Result<void> append_try(const std::filesystem::path& root, const support::Json& record);
// The values of the lines that read as JSON, in file order; an empty list when there is no journal.
[[nodiscard]] Result<std::vector<support::Json>> read_tries(const std::filesystem::path& root);

}  // namespace velmar::datasets
