#pragma once
// The rows of one archive CSV that fall inside a download's window, each as its open time and its
// import line "{openTime},{open},{high},{low},{close},{volume}".
//   std::vector<ArchiveRow> rows;
//   VELMAR_CHECK(parse_archive_csv(csv, "2024-01", start, end, rows));
//   ArchiveCsvReader reader("2024-01", start, end, rows, assembled);   // the same, piece by piece
//   reader.feed(piece); ...; VELMAR_CHECK(reader.finish());
//   rows.front().line;   // "1704067200000,42283.58000000,42554.57000000,42261.02000000,42475.23000000,1271.68108000"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// What a download has kept so far, over all its archives and the workers that read them at once,
// against what a dataset holds: 100,000 candles and 20 MiB of import CSV.
class AssembledSize {
 public:
  enum class Passed { nothing, candles, bytes };

  // `header_bytes`: the import CSV's header line, which the rows come after.
  explicit AssembledSize(std::size_t header_bytes) : bytes_(header_bytes) {}
  // Counts one more kept line of `line_bytes`, its line feed included; the limit that it passes.
  Passed add(std::size_t line_bytes);

 private:
  std::atomic<std::size_t> candles_{0};
  std::atomic<std::size_t> bytes_;
};

// The rows of one archive CSV read piece by piece as it is unpacked: every row is validated and
// those with start <= open time < end are appended to `rows`; `label` is the archive's period
// ("2024-01" or "2024-01-15"). Each kept row counts in `assembled`, and the first that passes a
// limit ends the reading of rows. finish() answers the first fault of the whole text: text that
// is not UTF-8 anywhere, else the first unexpected row or passed limit. Refusals are "binance_format".
class ArchiveCsvReader {
 public:
  ArchiveCsvReader(std::string_view label, std::int64_t start, std::int64_t end, std::vector<ArchiveRow>& rows,
                   AssembledSize& assembled)
      : label_(label), start_(start), end_(end), rows_(rows), assembled_(assembled) {}

  void feed(std::string_view piece);
  [[nodiscard]] support::Result<void> finish();

 private:
  void check_utf8(std::string_view piece);
  // One line, without its line feed.
  void take_line(std::string_view line);

  std::string label_;
  std::int64_t start_;
  std::int64_t end_;
  std::vector<ArchiveRow>& rows_;
  AssembledSize& assembled_;
  std::string partial_line_;  // after the last line feed so far
  std::string cut_character_;  // the first bytes of a character the last piece ended inside
  std::size_t line_number_ = 0;
  bool utf8_ = true;
  std::optional<support::CodedError> fault_;
};

// The same over a whole text, counting its rows alone.
[[nodiscard]] support::Result<void> parse_archive_csv(std::string_view csv, std::string_view label, std::int64_t start,
                                                      std::int64_t end, std::vector<ArchiveRow>& rows);

}  // namespace velmar::binance
