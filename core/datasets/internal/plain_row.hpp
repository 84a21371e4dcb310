#pragma once
// The fast road of the candle import: a row of six plain fields (no quotes, no white space around
// them, numbers as std::from_chars reads them) is read in one pass straight from the text. Any
// other row goes through CsvReader, which reads it the same way and words its faults.
//   if (auto row = scan_plain_row(reader.peek_record())) reader.skip_record(row->length);
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velmar::datasets::internal {

struct PlainRow {
  std::string_view timestamp;
  std::array<double, 5> numbers;  // open, high, low, close, volume
  std::size_t length;             // up to the line end
};

// The row at the front of `text`, or nothing when it needs the general reader.
[[nodiscard]] std::optional<PlainRow> scan_plain_row(std::string_view text);

}  // namespace velmar::datasets::internal
