#include "runs/run_completion.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "build_info.hpp"
#include "datasets/run_store.hpp"
#include "datasets/tries_journal.hpp"
#include "runs/ai_run.hpp"
#include "runs/tries.hpp"
#include "support/digest.hpp"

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

// The member "runId" as it goes in at `gap` of a report of `size` bytes: after a comma, or before
// one when members follow.
std::string run_id_member(std::size_t gap, std::size_t size, std::string_view run_id) {
  std::string member = "\"runId\":\"" + std::string(run_id) + "\"";
  if (gap > 1) member.insert(member.begin(), ',');
  else if (size > 2) member.push_back(',');
  return member;
}

// `bytes` with the member "runId" inserted at `gap` (see BacktestReport::to_bytes).
std::string with_run_id(std::string_view bytes, std::size_t gap, std::string_view run_id) {
  const std::string member = run_id_member(gap, bytes.size(), run_id);
  std::string out;
  out.reserve(bytes.size() + member.size());
  out.append(bytes.substr(0, gap)).append(member).append(bytes.substr(gap));
  return out;
}

// `"runId":"<64 digits>"` and the comma before it.
constexpr std::size_t kRunIdRoom = 75;

// A report stored and answered from its pieces: hashed, written to the store, kept in the buffer's
// bytes and copied into the answer, each as the pieces come.
struct StoredPieces {
  std::string run_id;
  std::size_t gap = 0;
  // The answer, with room for "runId" at `room`.
  std::string answer;
  std::size_t room = 0;

  // Writes "runId" into its room; false when it does not fit there (no member before it).
  bool fill_run_id(std::size_t size) {
    const std::string member = run_id_member(gap, size, run_id);
    if (member.size() != kRunIdRoom || gap <= 1) return false;
    answer.replace(room, kRunIdRoom, member);
    return true;
  }
};

support::Result<StoredPieces> store_pieces(const std::filesystem::path& root, const BacktestReport& report,
                                           ReportBuffer& memory) {
  StoredPieces stored;
  support::Sha256 hash;
  // Opened with the first piece, once the report is known to be writable.
  std::optional<support::Result<datasets::RunReportWriter>> file;
  std::string& bytes = memory.bytes;
  bytes.clear();
  stored.answer.reserve(bytes.capacity() + kRunIdRoom);
  const PieceSink sinks[] = {
      {[&](std::string_view piece) { hash.update(piece); }},
      {[&](std::string_view piece) {
        if (!file) file.emplace(datasets::RunReportWriter::open(root));
        if (*file) (void)(*file)->write(piece);
      }},
      {[&](std::string_view piece) { bytes.append(piece); }, [&] { stored.gap = bytes.size(); }},
      {[&](std::string_view piece) { stored.answer.append(piece); },
       [&] {
         stored.room = stored.answer.size();
         stored.answer.append(kRunIdRoom, ' ');
       }},
  };
  if (auto written = report.write_pieces(memory.pieces, kRunIdKey, sinks); !written)
    return std::unexpected(support::json_coded_error("dataset_storage", written.error()));
  if (!file) file.emplace(datasets::RunReportWriter::open(root));
  if (!*file) return std::unexpected(std::move(*file).error());
  VELMAR_TRY(stored.run_id, (*file)->finish(bytes, hash.finish_hex()));
  return stored;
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
  ReportBuffer own;
  ReportBuffer& memory = in_use.owns_lock() ? buffer : own;
  VELMAR_TRY(StoredPieces stored, store_pieces(root, report, memory));
  if (outcome) VELMAR_CHECK(append_try_with_run_id(std::move(outcome->record), *journal, stored.run_id));
  if (!stored.fill_run_id(memory.bytes.size())) stored.answer = with_run_id(memory.bytes, stored.gap, stored.run_id);
  return FinishedRun{std::move(stored.run_id), std::move(stored.answer)};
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
