// A download request and the continuity check of what its archives bring. Input: a mode byte; for
// requests, two bytes of today (days after 2017-07-01) and the four fields separated by line feeds;
// for continuity, a row count and the rows' offsets on the grid. An accepted request is one the
// archive can serve within a dataset's limits; accepted rows cover the window exactly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binance/archive_download.hpp"
#include "binance/download_request.hpp"
#include "binance/pair_catalog.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;

namespace {

void check_request(std::string_view input, binance::Day today) {
  std::vector<std::string> fields(4);
  std::size_t field = 0;
  for (char c : input) {
    if (c == '\n' && field < 3) ++field;
    else fields[field] += c;
  }
  auto checked = binance::check_request({fields[0], fields[1], fields[2], fields[3]}, today);
  if (!checked) return;
  const std::string& symbol = checked->symbol;
  fuzz::require(symbol.size() >= 5 && symbol.size() <= 20, "5 to 20 characters");
  for (char c : symbol) fuzz::require((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'), "A-Z and 0-9 only");
  fuzz::require(checked->base + checked->quote == symbol && !checked->base.empty(), "the symbol splits into its pair");
  fuzz::require(checked->from <= checked->to && checked->to < today, "days before today, in order");
  fuzz::require(checked->from >= binance::kFirstSpotDay, "from the first spot day on");
  const auto days = static_cast<std::uint64_t>((checked->to - checked->from).count() + 1);
  fuzz::require(days * 86'400 / checked->interval.seconds <= binance::kMaxCandleSlots, "at most 100,000 candles");
}

void check_rows(std::string_view input) {
  if (input.empty()) return;
  constexpr std::int64_t start = 1'704'067'200'000, step = 3'600'000;
  const auto slots = static_cast<std::int64_t>(static_cast<unsigned char>(input[0]) % 16);
  std::vector<binance::ArchiveRow> rows;
  for (char c : input.substr(1)) rows.push_back({start + (static_cast<std::int64_t>(static_cast<signed char>(c)) * step) / 2, ""});
  if (!binance::check_continuity(rows, start, start + slots * step, step, "BTCUSDT 1h")) return;
  fuzz::require(static_cast<std::int64_t>(rows.size()) == slots, "one row per slot");
  for (std::size_t i = 0; i < rows.size(); ++i)
    fuzz::require(rows[i].open_time == start + static_cast<std::int64_t>(i) * step, "each row in its slot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view input = fuzz::text_of(data + 3, size - 3);
  if ((data[0] & 1) == 0) {
    const int offset = data[1] | (data[2] << 8);
    check_request(input, binance::kFirstSpotDay + std::chrono::days(offset));
  } else {
    check_rows(fuzz::text_of(data + 1, size - 1));
  }
  return 0;
}
