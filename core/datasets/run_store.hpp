#pragma once
// Stored run reports: runs/<runId>.json under the datasets root, where the run id is the SHA-256 of
// the report's compact canonical bytes. A stored report is never replaced, and its digest is checked
// on every load.
//   VELMAR_TRY(std::string run_id, save_run_report(root, report));
//   VELMAR_TRY(support::Json again, load_run(root, run_id));   // the report with "runId" set
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "datasets/result.hpp"
#include "support/files.hpp"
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
// A report stored as its bytes are written: they go to a fresh temporary in runs/ piece by piece,
// which `finish` syncs and links under the run id. One left unfinished removes its temporary.
//   VELMAR_TRY(RunReportWriter writer, RunReportWriter::open(root));
//   VELMAR_CHECK(writer.write(piece));   // every piece in order
//   VELMAR_TRY(std::string run_id, writer.finish(bytes, sha256_hex(bytes)));
class RunReportWriter {
 public:
  [[nodiscard]] static Result<RunReportWriter> open(const std::filesystem::path& root);

  RunReportWriter(RunReportWriter&& other) noexcept;
  RunReportWriter& operator=(RunReportWriter&&) = delete;
  ~RunReportWriter();

  // Appends the next piece; after a failure every later call fails the same way.
  [[nodiscard]] Result<void> write(std::string_view piece);
  // Stores the written bytes under `run_id`, sha256_hex of `bytes`, the bytes written (saving the
  // same report again succeeds), and returns the run id.
  [[nodiscard]] Result<std::string> finish(std::string_view bytes, std::string run_id);

 private:
  RunReportWriter(support::Folder runs, std::string temp, support::NewFile file)
      : runs_(std::move(runs)), temp_(std::move(temp)), file_(std::move(file)) {}

  support::Folder runs_;
  std::string temp_;
  support::NewFile file_;
  std::size_t size_ = 0;
  std::optional<CodedError> failure_;
};

// The stored report object with "runId" set to `run_id`.
[[nodiscard]] Result<support::Json> load_run(const std::filesystem::path& root, std::string_view run_id);

}  // namespace velmar::datasets
