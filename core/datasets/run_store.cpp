/*
 * Stores run reports under the SHA-256 of their bytes and loads them back. A report is written
 * piece by piece to a temporary file in the runs folder, synced, and only then linked to its final
 * name, so a half-written report never carries that name. Nothing is overwritten: saving the same
 * bytes again succeeds, and different bytes under a taken name are refused. Loading hashes the
 * bytes again before it parses them.
 */
#include "datasets/run_store.hpp"

#include <optional>
#include <string>
#include <utility>

#include "datasets/hex_digest.hpp"
#include "datasets/storage_error.hpp"
#include "support/digest.hpp"
#include "support/files.hpp"
#include "support/json_reader.hpp"
#include "support/random.hpp"

namespace velmar::datasets {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTooLarge = "Run report exceeds 32 MiB.";

std::string report_name(std::string_view run_id) { return std::string(run_id) + ".json"; }

// After the final name was refused: the same bytes stored before are a success.
Result<void> check_existing_report(const support::Folder& runs, const std::string& name, std::string_view bytes) {
  VELMAR_TRY(support::BoundedRead existing, runs.read_bounded(name, kMaxRunReportBytes));
  if (existing.over_limit || existing.bytes != bytes) {
    return fail(storage_error("Existing run report differs. Nothing was overwritten."));
  }
  return {};
}

// Links the written temporary to `name`, never replacing it; false when something already has that name.
Result<bool> link_new_report(const support::Folder& runs, const std::string& temp, const std::string& name) {
  // The link itself is the test for a free name, so two writers cannot both take it.
  auto linked = runs.link_no_replace(temp, name);
  if (linked) return true;
  // A limit of 0 asks only whether the name exists. When it does not, the link failed for some
  // other reason and that error is the one to report.
  VELMAR_TRY(std::optional<support::BoundedRead> existing, runs.read_bounded_if_exists(name, 0));
  if (!existing) return fail(std::move(linked).error());
  return false;
}

constexpr std::string_view kStoring = "The run report could not be stored";

Result<support::Folder> runs_folder(const fs::path& root) {
  VELMAR_TRY(support::Folder folder, support::Folder::create(root, kStorageCode));
  return folder.make_folder("runs");
}

}  // namespace

// The id depends on the exact bytes that json_to_vec gives, not on the JSON's meaning.
Result<std::string> save_run_report(const fs::path& root, const support::Json& report) {
  auto bytes = support::json_to_vec(report);
  if (!bytes) return fail(storage_json_error(bytes.error()));
  return save_run_report_bytes(root, *bytes);
}

Result<std::string> save_run_report_bytes(const fs::path& root, std::string_view bytes) {
  if (bytes.size() > kMaxRunReportBytes) return fail(storage_error(kTooLarge));
  return save_hashed_run_report(root, bytes, support::sha256_hex(bytes));
}

// The size is checked before the writer opens, so a report too large creates no folder or
// temporary file. If a write fails, the early return destroys the writer, which removes its
// temporary.
Result<std::string> save_hashed_run_report(const fs::path& root, std::string_view bytes, std::string run_id) {
  if (bytes.size() > kMaxRunReportBytes) return fail(storage_error(kTooLarge));
  VELMAR_TRY(RunReportWriter writer, RunReportWriter::open(root));
  VELMAR_CHECK(writer.write(bytes));
  return writer.finish(bytes, std::move(run_id));
}

// The random part of the name keeps concurrent writers apart.
Result<RunReportWriter> RunReportWriter::open(const fs::path& root) {
  auto runs = runs_folder(root);
  if (!runs) return fail(std::move(runs).error().in_context(kStoring));
  std::string temp = ".run-" + support::uuid_v4();
  auto file = runs->create_new(temp);
  if (!file) return fail(std::move(file).error().in_context(kStoring));
  return RunReportWriter(std::move(*runs), std::move(temp), std::move(*file));
}

// temp_ is emptied in the source, since a moved-from writer would otherwise delete the file that
// the new one is still writing.
RunReportWriter::RunReportWriter(RunReportWriter&& other) noexcept
    : runs_(std::move(other.runs_)),
      temp_(std::exchange(other.temp_, {})),
      file_(std::move(other.file_)),
      size_(other.size_),
      failure_(std::move(other.failure_)) {}

// Runs after success too: the final name is a second link to the same file, so removing the
// temporary name leaves the report in place.
RunReportWriter::~RunReportWriter() {
  if (!temp_.empty()) (void)runs_.remove(temp_);
}

// The first failure is kept and returned by later calls, and finish refuses as well, so a report
// with a gap is never linked. The size is added before the write, so the piece that crosses the
// limit does not reach the file. A total of exactly kMaxRunReportBytes passes.
Result<void> RunReportWriter::write(std::string_view piece) {
  if (failure_) return fail(*failure_);
  size_ += piece.size();
  if (size_ > kMaxRunReportBytes) {
    failure_ = storage_error(kTooLarge);
  } else if (auto written = file_.write(piece); !written) {
    failure_ = std::move(written).error().in_context(kStoring);
  }
  if (failure_) return fail(*failure_);
  return {};
}

// The bytes passed here are not written, only compared with a report already stored, so they must
// equal the pieces written before. The id is taken as given: were it not the hash of those bytes,
// load_run would later answer run_damaged.
Result<std::string> RunReportWriter::finish(std::string_view bytes, std::string run_id) {
  if (failure_) return fail(*failure_);
  const std::string name = report_name(run_id);
  // A report stored before under the name is compared with these bytes; the temporary is not synced.
  auto existing = runs_.read_bounded_if_exists(name, 0);
  if (!existing) return fail(std::move(existing).error().in_context(kStoring));
  if (*existing) {
    VELMAR_CHECK(check_existing_report(runs_, name, bytes));
    return run_id;
  }
  // Synced before the link, so that the final name does not appear ahead of the contents on disk.
  if (auto synced = file_.sync_and_close(); !synced) return fail(std::move(synced).error().in_context(kStoring));
  auto linked = link_new_report(runs_, temp_, name);
  if (!linked) return fail(std::move(linked).error().in_context(kStoring));
  // Another writer may have taken the name since the look above; its report is then compared in
  // the same way.
  if (!*linked) VELMAR_CHECK(check_existing_report(runs_, name, bytes));
  return run_id;
}

Result<support::Json> load_run(const fs::path& root, std::string_view run_id) {
  // Checked before the id becomes part of a file name, which keeps separators and dots out of the
  // path.
  if (!is_hex_digest(run_id)) return fail("run_id", "Unknown run id.");
  const auto missing = [] { return fail("run_missing", "This run is no longer stored."); };
  VELMAR_TRY(std::optional<support::Folder> folder, support::Folder::open_if_exists(root, kStorageCode));
  // A missing root, runs folder or file gets the same run_missing answer, while other errors pass
  // through as they are.
  if (!folder) return missing();
  VELMAR_TRY(std::optional<support::Folder> runs, folder->folder_if_exists("runs"));
  if (!runs) return missing();
  VELMAR_TRY(std::optional<support::BoundedRead> read, runs->read_bounded_if_exists(report_name(run_id), kMaxRunReportBytes));
  if (!read) return missing();
  if (read->over_limit) return fail(storage_error(kTooLarge));
  if (support::sha256_hex(read->bytes) != run_id) {
    return fail("run_damaged", "The stored run differs from its fingerprint. It was not opened.");
  }
  auto report = support::parse_json(read->bytes);
  if (!report) return fail(storage_json_error(report.error()));
  // The runId key set next needs an object. It is added to the loaded value only, as the stored
  // bytes could not contain their own hash.
  if (!report->is_object()) return fail(storage_error("The stored run is not a JSON object."));
  (*report)["runId"] = std::string(run_id);
  return std::move(*report);
}

}  // namespace velmar::datasets
