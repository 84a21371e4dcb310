#pragma once
// Stored run reports: runs/<runId>.json under the datasets root, where the run id is the SHA-256 of
// the report's compact canonical bytes. A stored report is never replaced, and its digest is checked
// on every load.
//   VELMAR_TRY(std::string run_id, save_run_report(root, report));
//   VELMAR_TRY(support::Json again, load_run(root, run_id));   // the report with "runId" set
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "datasets/result.hpp"
#include "support/json.hpp"

namespace velmar::datasets {

inline constexpr std::size_t kMaxRunReportBytes = 33'554'432;

// Stores the report (saving the same report again succeeds) and returns its run id.
[[nodiscard]] Result<std::string> save_run_report(const std::filesystem::path& root, const support::Json& report);
// The same for a report already written as its compact canonical bytes.
[[nodiscard]] Result<std::string> save_run_report_bytes(const std::filesystem::path& root, std::string_view bytes);
// The same with the run id, sha256_hex of the bytes, taken while they were written.
[[nodiscard]] Result<std::string> save_hashed_run_report(const std::filesystem::path& root, std::string_view bytes,
                                                         std::string run_id);
// The stored report object with "runId" set to `run_id`.
[[nodiscard]] Result<support::Json> load_run(const std::filesystem::path& root, std::string_view run_id);

}  // namespace velmar::datasets
