#pragma once
// A dataset from the exchange's public data archive: the request checked, the monthly archives
// fetched (the month before the current one falls back to its daily archives), the current
// month's days fetched daily, each archive's rows read as it arrives (only rows are kept, at most a
// dataset's 100,000 candles and 20 MiB), the rows assembled in order and checked for repeats,
// misalignment and gaps, and the import CSV stored. Nothing is stored unless the whole range arrived.
//   AgentGet get(*exchange_agent(endpoints), endpoints);
//   VELMAR_TRY(Dataset d, download_dataset(root, {"BTCUSDT", "1h", "2024-01-01", "2024-03-31"}, today, get));
//   d.manifest.file_name;   // "BTCUSDT-1h-2024-01-01_2024-03-31.csv"
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "binance/archive_csv.hpp"
#include "binance/download_request.hpp"
#include "binance/http_get.hpp"
#include "datasets/dataset.hpp"

namespace velmar::binance {

struct DownloadedCandles {
  std::string csv;        // "timestamp,open,high,low,close,volume\n" and one line per candle, each ended by "\n"
  std::string file_name;  // "{symbol}-{interval}-{from}_{to}.csv"
  datasets::ImportSpec spec;
};

// Plans, fetches and assembles the candles of a request; `today` is the current UTC day.
[[nodiscard]] support::Result<DownloadedCandles> download_candles(const Request& request, Day today, const HttpGet& get);

// download_candles, then the store's store_dataset with the CSV, the file name and the spec.
[[nodiscard]] support::Result<datasets::Dataset> download_dataset(const std::filesystem::path& root,
                                                                  const Request& request, Day today, const HttpGet& get);

// The rows must cover [start, end) on the grid of `step_millis` without a gap or a repeat; `series`
// names the market in messages ("BTCUSDT 1h"). A row out of order or off the grid anywhere is named
// before any gap.
[[nodiscard]] support::Result<void> check_continuity(std::span<const ArchiveRow> rows, std::int64_t start,
                                                     std::int64_t end, std::int64_t step_millis,
                                                     std::string_view series);

}  // namespace velmar::binance
