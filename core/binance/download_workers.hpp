#pragma once
// The worker threads of one batch of archive jobs: at most six, taking jobs in index order; the
// first failure stops every job that has not started yet. A job fetches its archive and reads the
// rows of the download's window out of it (download_archive).
//   AssembledSize assembled(header.size());
//   DownloadContext context{get, "BTCUSDT", "1h", start, end, assembled};
//   VELMAR_TRY(auto outcomes, run_download_workers({ArchiveKind::monthly, periods, context}));
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "binance/archive_fetch.hpp"

namespace velmar::binance {

inline constexpr std::size_t kMaxDownloadWorkers = 6;

struct Batch {
  ArchiveKind kind;
  std::span<const std::string> periods;  // one job per period
  const DownloadContext& context;
};

// One outcome per job, in job order. A job that never ran (an earlier one failed) is the
// "binance_network" error "Download stopped after an earlier archive failed."; a worker thread that
// cannot be started fails the whole batch.
[[nodiscard]] support::Result<std::vector<ArchiveOutcome>> run_download_workers(const Batch& batch);

}  // namespace velmar::binance
