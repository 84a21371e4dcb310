/*
 * Walks one row from left to right with a single pointer: the timestamp is cut out as a view into
 * the text, then five numbers are read in place. The first departure from the plain form gives
 * nullopt.
 */
#include "datasets/internal/plain_row.hpp"

#include "datasets/internal/csv_reader.hpp"
#include "datasets/internal/csv_values.hpp"

namespace velmar::datasets::internal {

std::optional<PlainRow> scan_plain_row(std::string_view text) {
  const char* const last = text.data() + text.size();
  const char* p = find_field_end(text.data(), last);
  PlainRow row{text.substr(0, static_cast<std::size_t>(p - text.data())), {}, 0};
  // Emptiness is tested before front() and back(), which need at least one character.
  if (p == last || *p != ',' || row.timestamp.empty() || may_be_white_space(row.timestamp.front()) ||
      may_be_white_space(row.timestamp.back()) || row.timestamp.find('"') != std::string_view::npos) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < row.numbers.size(); ++i) {
    // p stands on the comma before the field, so p + 1 is at most last.
    p = read_decimal_prefix(p + 1, last, row.numbers[i]);
    if (p == nullptr) return std::nullopt;
    const bool last_field = i + 1 == row.numbers.size();
    const bool ends_row = p == last || *p == '\n' || *p == '\r';
    if (last_field ? !ends_row : (p == last || *p != ',')) return std::nullopt;
  }
  row.length = static_cast<std::size_t>(p - text.data());
  return row;
}

}  // namespace velmar::datasets::internal
