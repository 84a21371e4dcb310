#include "binance/archive_csv.hpp"

#include <algorithm>
#include <optional>
#include <charconv>

#include "support/text.hpp"

namespace velmar::binance {
namespace {

using support::Result;

constexpr std::size_t kNumberFields = 5;
constexpr std::size_t kMaxNumberChars = 32;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and decimal digits that fit in signed 64 bits.
std::optional<std::int64_t> open_time_of(std::string_view field) {
  const bool plus = field.starts_with('+');
  const std::string_view digits = field.substr(plus || field.starts_with('-') ? 1 : 0);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_ascii_digit)) return std::nullopt;
  const std::string_view number = plus ? digits : field;  // from_chars takes "-" but not "+"
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// A valid data row: its open time in milliseconds and where its five number fields end.
struct Row {
  std::int64_t open_time;
  std::size_t time_end;     // the comma after the open time
  std::size_t numbers_end;  // the end of the fifth number field
};

std::optional<Row> read_row(std::string_view line) {
  const std::size_t time_end = line.find(',');
  if (time_end == std::string_view::npos) return std::nullopt;
  auto time = open_time_of(line.substr(0, time_end));
  if (!time) return std::nullopt;
  if (*time >= kFirstMicrosecondTime) {
    if (*time % 1000 != 0) return std::nullopt;
    *time /= 1000;
  }
  // Five number fields of 1 to 32 characters, each a digit or "."; a sixth field may follow.
  std::size_t at = time_end + 1;
  for (std::size_t field = 0; field < kNumberFields; ++field) {
    const std::size_t start = at;
    while (at < line.size() && (is_ascii_digit(line[at]) || line[at] == '.')) ++at;
    const std::size_t length = at - start;
    if (length == 0 || length > kMaxNumberChars) return std::nullopt;
    const bool last = field + 1 == kNumberFields;
    if (at < line.size() && line[at] != ',') return std::nullopt;
    if (!last && at == line.size()) return std::nullopt;
    if (!last) ++at;
  }
  return Row{*time, time_end, at};
}

bool is_header(std::string_view line) {
  const std::string_view first = line.substr(0, line.find(','));
  return first.empty() || !is_ascii_digit(first.front());
}

support::CodedError unexpected_row(std::string_view label, std::size_t line_number) {
  return support::CodedError::make_owned("binance_format", "The " + std::string(label) +
                                                               " archive has an unexpected row " +
                                                               std::to_string(line_number) +
                                                               ": Binance may have changed its format. Nothing was imported.");
}

}  // namespace

Result<void> parse_archive_csv(std::string_view csv, std::string_view label, std::int64_t start, std::int64_t end,
                               std::vector<ArchiveRow>& rows) {
  if (!support::is_valid_utf8(csv))
    return support::fail(support::CodedError::make_owned("binance_format",
                                                         "The " + std::string(label) + " archive is not UTF-8 text."));
  std::size_t line_number = 0;
  for (std::size_t at = 0; at <= csv.size();) {
    std::size_t next = csv.find('\n', at);
    if (next == std::string_view::npos) next = csv.size();
    std::string_view line = csv.substr(at, next - at);
    at = next + 1;
    ++line_number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = support::trim_white_space(line);
    if (line.empty()) continue;
    if (line_number == 1 && is_header(line)) continue;
    auto row = read_row(line);
    if (!row) return support::fail(unexpected_row(label, line_number));
    if (row->open_time < start || row->open_time >= end) continue;
    std::string kept = std::to_string(row->open_time);
    kept.append(line.substr(row->time_end, row->numbers_end - row->time_end));
    rows.push_back({row->open_time, std::move(kept)});
  }
  return {};
}

}  // namespace velmar::binance
