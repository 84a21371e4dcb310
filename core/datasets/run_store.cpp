#include "datasets/run_store.hpp"

#include <system_error>

#include "datasets/hex_digest.hpp"
#include "datasets/internal/paths.hpp"
#include "datasets/storage_error.hpp"
#include "support/digest.hpp"
#include "support/files.hpp"
#include "support/json_reader.hpp"
#include "support/random.hpp"

namespace velmar::datasets {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTooLarge = "Run report exceeds 32 MiB.";

fs::path report_path(const fs::path& root, std::string_view run_id) {
  return root / "runs" / (std::string(run_id) + ".json");
}

void remove_ignoring_errors(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// After the final name was refused: the same bytes stored before are a success.
Result<void> check_existing_report(const fs::path& path, std::string_view bytes) {
  VELMAR_TRY(support::BoundedRead existing, support::read_file_bounded(path, kMaxRunReportBytes, kStorageCode));
  if (existing.over_limit || existing.bytes != bytes) {
    return fail(storage_error("Existing run report differs. Nothing was overwritten."));
  }
  return {};
}

}  // namespace

Result<std::string> save_run_report(const fs::path& root, const support::Json& report) {
  auto bytes = support::json_to_vec(report);
  if (!bytes) return fail(storage_json_error(bytes.error()));
  return save_run_report_bytes(root, *bytes);
}

Result<std::string> save_run_report_bytes(const fs::path& root, std::string_view bytes) {
  if (bytes.size() > kMaxRunReportBytes) return fail(storage_error(kTooLarge));
  std::string run_id = support::sha256_hex(bytes);

  std::error_code ec;
  fs::create_directories(root / "runs", ec);
  if (ec) return fail(storage_io_error(ec));
  const fs::path temp = root / "runs" / (".run-" + support::uuid_v4());
  if (auto written = support::write_new_file(temp, bytes, kStorageCode); !written) {
    remove_ignoring_errors(temp);
    return fail(std::move(written).error());
  }
  const fs::path target = report_path(root, run_id);
  auto linked = support::hard_link_no_replace(temp, target, kStorageCode);
  remove_ignoring_errors(temp);
  if (linked) return run_id;
  if (!internal::exists_no_follow(target)) return fail(std::move(linked).error());
  VELMAR_CHECK(check_existing_report(target, bytes));
  return run_id;
}

Result<support::Json> load_run(const fs::path& root, std::string_view run_id) {
  if (!is_hex_digest(run_id)) return fail("run_id", "Unknown run id.");
  const fs::path path = report_path(root, run_id);
  std::error_code ec;
  if (!fs::exists(fs::status(path, ec)) || ec) return fail("run_missing", "This run is no longer stored.");
  VELMAR_TRY(support::BoundedRead read, support::read_file_bounded(path, kMaxRunReportBytes, kStorageCode));
  if (read.over_limit) return fail(storage_error(kTooLarge));
  if (support::sha256_hex(read.bytes) != run_id) {
    return fail("run_damaged", "The stored run differs from its fingerprint. It was not opened.");
  }
  auto report = support::parse_json(read.bytes);
  if (!report) return fail(storage_json_error(report.error()));
  if (!report->is_object()) return fail(storage_error("The stored run is not a JSON object."));
  (*report)["runId"] = std::string(run_id);
  return std::move(*report);
}

}  // namespace velmar::datasets
