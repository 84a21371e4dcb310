#pragma once
// The completion of a stored run: the application's version and build commit, the summary of the
// strategy's tries when the run belongs to one, the report stored under its run id, the try
// appended to the journal, and the answer with "runId".
//   TryContext tries{"env-1", dataset.manifest, strategy::strategy_signature(graph)};
//   VELMAR_TRY(FinishedRun run, finish_run_report(root, std::move(report), tries, clock));
//   run.bytes;   // the stored bytes with "runId" added
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "datasets/dataset.hpp"
#include "runs/backtest_report_object.hpp"
#include "support/clock.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// What ties a run to the tries of a strategy.
struct TryContext {
  std::string strategy_id;
  // The run's dataset, which gives the try its market.
  const datasets::DatasetManifest& dataset;
  // strategy_signature of the graph, or signals_signature of the signals file.
  std::string signature;
  // An AI run's summary leaves out what other runs found (ai_tries_summary).
  bool ai_run = false;
};

// The memory reports are written into, kept from one run to the next so that a report of 100,000
// candles is written without new pages: its pieces and the stored bytes. A run that finds it in
// use writes into memory of its own.
struct ReportBuffer {
  std::mutex mutex;
  TextPieces pieces;
  std::string bytes;
};

struct FinishedRun {
  std::string run_id;
  // The completed report as compact canonical bytes: the stored bytes with "runId" added.
  std::string bytes;
};

// Sets "appVersion" and "buildCommit"; with a try context records the try and sets "tries"; stores
// the report; with a try context appends the try with its run id. A failure after the report was
// stored leaves it stored. The try's time is the clock's, 0 before 1970.
[[nodiscard]] support::Result<FinishedRun> finish_run_report(const std::filesystem::path& root, BacktestReport report,
                                                             const std::optional<TryContext>& tries,
                                                             const support::Clock& clock);
// The same with the report's bytes written into `buffer`: hashed, stored and copied into the answer
// piece by piece while the rest is still being written.
[[nodiscard]] support::Result<FinishedRun> finish_run_report(const std::filesystem::path& root, BacktestReport report,
                                                             const std::optional<TryContext>& tries,
                                                             const support::Clock& clock, ReportBuffer& buffer);
// The same without a try, for a report held as a JSON object (a calculation run).
[[nodiscard]] support::Result<FinishedRun> finish_run_report(const std::filesystem::path& root, support::Json report);

}  // namespace velmar::runs
