/*
 * Runs a batch of archive downloads on a few threads and gathers one outcome per job. The threads
 * share an atomic counter, which hands out job indexes, and one slot per job, which takes the
 * result. Moving the counter to the job count is the stop signal. The slots are collected after
 * the threads have been joined.
 */
#include "binance/download_workers.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace velmar::binance {
namespace {

using support::CodedError;

struct Slot {
  std::mutex mutex;
  std::optional<ArchiveOutcome> outcome;
};

// The job's outcome; an exception (such as running out of memory) becomes its failure.
ArchiveOutcome run_job(const Batch& batch, std::string_view period) noexcept {
  const DownloadContext& c = batch.context;
  // An exception that leaves a thread's function ends the process, so it has to become an outcome
  // here.
  try {
    return download_archive(c, batch.kind, period);
  } catch (const std::exception& e) {
    return CodedError::make_owned("binance_network", "Could not download " + archive_name(c.symbol, c.interval, period) +
                                                         ".zip: " + e.what() + ". Nothing was imported.");
  }
}

}  // namespace

support::Result<std::vector<ArchiveOutcome>> run_download_workers(const Batch& batch) {
  const std::size_t jobs = batch.periods.size();
  if (jobs == 0) return std::vector<ArchiveOutcome>{};
  std::vector<Slot> slots(jobs);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      const std::size_t index = next.fetch_add(1, std::memory_order_acq_rel);
      if (index >= jobs) return;
      ArchiveOutcome outcome = run_job(batch, batch.periods[index]);
      const bool failed = std::holds_alternative<CodedError>(outcome);
      {
        std::lock_guard lock(slots[index].mutex);
        slots[index].outcome = std::move(outcome);
      }
      // Jobs already taken still finish. Indexes are handed out in rising order, so a job left
      // without an outcome comes after the failed one.
      if (failed) next.store(jobs, std::memory_order_release);
    }
  };

  std::optional<std::string> refused;
  {
    // The threads use slots, next and work by reference; leaving this scope joins them before the
    // slots are read.
    std::vector<std::jthread> workers;
    const std::size_t count = std::min(jobs, kMaxDownloadWorkers);
    workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      try {
        workers.emplace_back(work);
      } catch (const std::system_error& e) {
        // Threads already started take no further job; outcomes they have finished are dropped, as
        // the whole batch fails.
        next.store(jobs, std::memory_order_release);
        refused = e.what();
        break;
      }
    }
  }  // every worker joined
  if (refused)
    return support::fail(CodedError::make_owned(
        "binance_network", "Could not start a download worker: " + *refused + ". Nothing was imported."));

  std::vector<ArchiveOutcome> outcomes;
  outcomes.reserve(jobs);
  for (Slot& slot : slots) {
    std::lock_guard lock(slot.mutex);
    if (slot.outcome) outcomes.push_back(std::move(*slot.outcome));
    else outcomes.push_back(CodedError::make("binance_network", "Download stopped after an earlier archive failed."));
  }
  return outcomes;
}

}  // namespace velmar::binance
