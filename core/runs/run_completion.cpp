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
std::string with_run_id(std::string_view bytes, std::size_t gap, std::string_view run_id) {
  std::string member = "\"runId\":\"" + std::string(run_id) + "\"";
  if (gap > 1) member.insert(member.begin(), ',');
  else if (bytes.size() > 2) member.push_back(',');
  std::string out;
  out.reserve(bytes.size() + member.size());
  out.append(bytes.substr(0, gap)).append(member).append(bytes.substr(gap));
  return out;
}

}  // namespace

support::Result<FinishedRun> finish_run_report(const std::filesystem::path& root, BacktestReport report,
                                               const std::optional<TryContext>& tries, const support::Clock& clock) {
  ReportBuffer own;
  return finish_run_report(root, std::move(report), tries, clock, own);
}

support::Result<FinishedRun> finish_run_report(const std::filesystem::path& root, BacktestReport report,
                                               const std::optional<TryContext>& tries, const support::Clock& clock,
                                               ReportBuffer& buffer) {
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
  std::unique_lock in_use(buffer.mutex, std::try_to_lock);
  std::string own;
  std::string& bytes = in_use.owns_lock() ? buffer.bytes : own;
  auto written = report.write_into(bytes, kRunIdKey);
  if (!written) return std::unexpected(support::json_coded_error("dataset_storage", written.error()));
  VELMAR_TRY(std::string run_id, datasets::save_hashed_run_report(root, bytes, std::move(written->sha256)));
  if (outcome) VELMAR_CHECK(append_try_with_run_id(std::move(outcome->record), *journal, run_id));
  std::string answer = with_run_id(bytes, written->gap, run_id);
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
