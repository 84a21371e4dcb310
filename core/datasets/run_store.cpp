#include "datasets/run_store.hpp"

#include <optional>
#include <string>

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

// Writes the bytes to a fresh temporary and links it to `name`, never replacing it; false when
// something already has that name.
Result<bool> link_new_report(const support::Folder& runs, const std::string& name, std::string_view bytes) {
  const std::string temp = ".run-" + support::uuid_v4();
  if (auto written = runs.write_new(temp, bytes); !written) {
    (void)runs.remove(temp);
    return fail(std::move(written).error());
  }
  auto linked = runs.link_no_replace(temp, name);
  (void)runs.remove(temp);
  if (linked) return true;
  VELMAR_TRY(std::optional<support::BoundedRead> existing, runs.read_bounded_if_exists(name, 0));
  if (!existing) return fail(std::move(linked).error());
  return false;
}

Result<support::Folder> runs_folder(const fs::path& root) {
  VELMAR_TRY(support::Folder folder, support::Folder::create(root, kStorageCode));
  return folder.make_folder("runs");
}

}  // namespace

Result<std::string> save_run_report(const fs::path& root, const support::Json& report) {
  auto bytes = support::json_to_vec(report);
  if (!bytes) return fail(storage_json_error(bytes.error()));
  return save_run_report_bytes(root, *bytes);
}

Result<std::string> save_run_report_bytes(const fs::path& root, std::string_view bytes) {
  if (bytes.size() > kMaxRunReportBytes) return fail(storage_error(kTooLarge));
  return save_hashed_run_report(root, bytes, support::sha256_hex(bytes));
}

Result<std::string> save_hashed_run_report(const fs::path& root, std::string_view bytes, std::string run_id) {
  constexpr std::string_view storing = "The run report could not be stored";
  if (bytes.size() > kMaxRunReportBytes) return fail(storage_error(kTooLarge));
  const std::string name = report_name(run_id);
  auto runs = runs_folder(root);
  if (!runs) return fail(std::move(runs).error().in_context(storing));
  auto linked = link_new_report(*runs, name, bytes);
  if (!linked) return fail(std::move(linked).error().in_context(storing));
  if (!*linked) VELMAR_CHECK(check_existing_report(*runs, name, bytes));
  return run_id;
}

Result<support::Json> load_run(const fs::path& root, std::string_view run_id) {
  if (!is_hex_digest(run_id)) return fail("run_id", "Unknown run id.");
  const auto missing = [] { return fail("run_missing", "This run is no longer stored."); };
  VELMAR_TRY(std::optional<support::Folder> folder, support::Folder::open_if_exists(root, kStorageCode));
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
  if (!report->is_object()) return fail(storage_error("The stored run is not a JSON object."));
  (*report)["runId"] = std::string(run_id);
  return std::move(*report);
}

}  // namespace velmar::datasets
