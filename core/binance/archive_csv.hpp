#pragma once
// The rows of one archive CSV that fall inside a download's window, each as its open time and its
// import line "{openTime},{open},{high},{low},{close},{volume}".
//   std::vector<ArchiveRow> rows;
//   VELMAR_CHECK(parse_archive_csv(csv, "2024-01", start, end, rows));
//   rows.front().line;   // "1704067200000,42283.58000000,42554.57000000,42261.02000000,42475.23000000,1271.68108000"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/coded_error.hpp"

namespace velmar::binance {

struct ArchiveRow {
  std::int64_t open_time = 0;  // Unix milliseconds
  std::string line;
  friend bool operator==(const ArchiveRow&, const ArchiveRow&) = default;
};

// Open times from this value on are microseconds.
inline constexpr std::int64_t kFirstMicrosecondTime = 100'000'000'000'000;

// Validates every row of `csv` and appends those with start <= open time < end to `rows`; `label` is
// the archive's period ("2024-01" or "2024-01-15"). Refusals are "binance_format".
[[nodiscard]] support::Result<void> parse_archive_csv(std::string_view csv, std::string_view label, std::int64_t start,
                                                      std::int64_t end, std::vector<ArchiveRow>& rows);

}  // namespace velmar::binance
