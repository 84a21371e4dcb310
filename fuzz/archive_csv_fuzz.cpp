// An archive's CSV text, read whole by parse_archive_csv and piece by piece by ArchiveCsvReader (the
// first byte picks the pieces' size): both read it alike, and every kept row lies in the window
// with five numbers that the dataset store reads as finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binance/archive_csv.hpp"
#include "datasets/internal/csv_values.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;

namespace {

constexpr std::int64_t kStart = 1'704'067'200'000;  // 2024-01-01 00:00 UTC
constexpr std::int64_t kEnd = kStart + 31 * 86'400'000LL;

std::string outcome(const support::Result<void>& r) { return r ? "ok" : r.error().display(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view csv = fuzz::text_of(data + 1, size - 1);

  std::vector<binance::ArchiveRow> whole;
  const std::string read_whole = outcome(binance::parse_archive_csv(csv, "2024-01", kStart, kEnd, whole));
  std::vector<binance::ArchiveRow> pieced;
  binance::AssembledSize assembled(0);
  binance::ArchiveCsvReader reader("2024-01", kStart, kEnd, pieced, assembled);
  for (std::size_t at = 0; at < csv.size(); at += piece) reader.feed(csv.substr(at, piece));
  fuzz::require(outcome(reader.finish()) == read_whole, "pieces read as the whole text");
  if (read_whole != "ok") return 0;
  fuzz::require(pieced == whole, "pieces keep the rows of the whole text");

  for (const binance::ArchiveRow& row : whole) {
    fuzz::require(row.open_time >= kStart && row.open_time < kEnd, "kept rows lie in the window");
    const std::string time = std::to_string(row.open_time) + ",";
    fuzz::require(row.line.starts_with(time), "a line starts with its open time in milliseconds");
    std::string_view numbers = std::string_view(row.line).substr(time.size());
    std::size_t fields = 0;
    for (std::size_t at = 0; at <= numbers.size(); ++fields) {
      const std::size_t comma = std::min(numbers.find(',', at), numbers.size());
      const auto value = datasets::internal::parse_decimal(numbers.substr(at, comma - at));
      fuzz::require(value && std::isfinite(*value) && *value >= 0, "the store reads each number as a finite number");
      at = comma + 1;
    }
    fuzz::require(fields == 5, "five numbers after the time");
  }
  return 0;
}
