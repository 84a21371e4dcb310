#pragma once
// The tries of a strategy: one journal record per run, and the summary a report carries of every
// try of the same strategy on the same market (how many runs and variants, this run's variant,
// the best return, since when).
//   const auto journal = datasets::TriesJournal::hold(root);   // held until the try is appended
//   VELMAR_TRY(TryOutcome t, record_try(journal, "env-1", dataset.manifest, sig, report, now_ms));
//   report["tries"] = t.summary;
//   VELMAR_CHECK(append_try_with_run_id(std::move(t.record), journal, run_id));
#include <cstdint>
#include <string>
#include <string_view>

#include "datasets/dataset.hpp"
#include "datasets/tries_journal.hpp"
#include "support/coded_error.hpp"
#include "support/json.hpp"

namespace velmar::runs {

struct TryOutcome {
  // {"at", "market", "returnPct", "signature", "strategy"}, without "runId" yet.
  support::Json record;
  // {"bestReturnPct", "market", "runs", "since", "variant", "variants"}.
  support::Json summary;
};

// Builds this run's record and the summary over the journal's tries of the same strategy and
// market plus this one. "strategy_id" for an empty, too long or control-holding id.
[[nodiscard]] support::Result<TryOutcome> record_try(const datasets::TriesJournal& journal, std::string_view strategy_id,
                                                     const datasets::DatasetManifest& manifest, std::string signature,
                                                     const support::Json& report, std::int64_t at_ms);

// Sets the record's "runId" and appends it to the journal.
[[nodiscard]] support::Result<void> append_try_with_run_id(support::Json record, const datasets::TriesJournal& journal,
                                                           std::string_view run_id);

}  // namespace velmar::runs
