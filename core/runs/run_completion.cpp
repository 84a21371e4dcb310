#include "runs/run_completion.hpp"

#include <algorithm>

#include "build_info.hpp"
#include "datasets/run_store.hpp"
#include "datasets/tries_journal.hpp"
#include "runs/ai_run.hpp"
#include "runs/tries.hpp"

namespace velmar::runs {

using support::Json;

namespace {

constexpr std::string_view kRunIdKey = "runId";

// Report keys are JSON objects either way; both kinds take the stamps the same way.
template <class Report>
void stamp(Report& report) {
  report["appVersion"] = std::string(build_info::version);
  report["buildCommit"] = std::string(build_info::commit);
  report.erase(std::string(kRunIdKey));
}

// `bytes` with the member "runId" inserted at `gap` (see BacktestReport::to_bytes).
std::string with_run_id(std::string bytes, std::size_t gap, std::string_view run_id) {
  std::string member = "\"runId\":\"" + std::string(run_id) + "\"";
  if (gap > 1) member.insert(member.begin(), ',');
  else if (bytes.size() > 2) member.push_back(',');
  bytes.insert(gap, member);
  return bytes;
}

}  // namespace

support::Result<FinishedRun> finish_run_report(const std::filesystem::path& root, BacktestReport report,
                                               const std::optional<TryContext>& tries, const support::Clock& clock) {
  stamp(report);
  // Held from the reading of the earlier tries to the appending of this one, so that every run of
  // this process counts all the runs appended before it.
  std::optional<datasets::TriesJournal> journal;
  std::optional<TryOutcome> outcome;
  if (tries) {
    journal.emplace(datasets::TriesJournal::hold(root));
    const std::int64_t at = std::max<std::int64_t>(0, clock.now_millis());
    VELMAR_TRY(TryOutcome recorded, record_try(*journal, tries->strategy_id, tries->dataset, tries->signature,
                                               report.json_keys(), at));
    report["tries"] = tries->ai_run ? ai_tries_summary(recorded.summary) : recorded.summary;
    outcome = std::move(recorded);
  }
  std::size_t gap = 0;
  auto bytes = report.to_bytes(kRunIdKey, gap);
  if (!bytes) return std::unexpected(support::json_coded_error("dataset_storage", bytes.error()));
  VELMAR_TRY(std::string run_id, datasets::save_run_report_bytes(root, *bytes));
  if (outcome) VELMAR_CHECK(append_try_with_run_id(std::move(outcome->record), *journal, run_id));
  std::string answer = with_run_id(std::move(*bytes), gap, run_id);
  return FinishedRun{std::move(run_id), std::move(answer)};
}

support::Result<FinishedRun> finish_run_report(const std::filesystem::path& root, Json report) {
  stamp(report);
  VELMAR_TRY(std::string run_id, datasets::save_run_report(root, report));
  report[std::string(kRunIdKey)] = run_id;
  auto bytes = support::json_to_vec(report);
  if (!bytes) return std::unexpected(support::json_coded_error("dataset_storage", bytes.error()));
  return FinishedRun{std::move(run_id), std::move(*bytes)};
}

}  // namespace velmar::runs
