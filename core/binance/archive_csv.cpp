#include "binance/archive_csv.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "datasets/csv_import.hpp"
#include "datasets/internal/csv_values.hpp"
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
  // Five number fields of 1 to 32 characters, each a digit or ".", that the dataset store reads as
  // numbers; a sixth field may follow.
  std::size_t at = time_end + 1;
  for (std::size_t field = 0; field < kNumberFields; ++field) {
    const std::size_t start = at;
    while (at < line.size() && (is_ascii_digit(line[at]) || line[at] == '.')) ++at;
    const std::size_t length = at - start;
    if (length == 0 || length > kMaxNumberChars) return std::nullopt;
    if (!datasets::internal::parse_decimal(line.substr(start, length))) return std::nullopt;
    const bool last = field + 1 == kNumberFields;
    if (at < line.size() && line[at] != ',') return std::nullopt;
    if (!last && at == line.size()) return std::nullopt;
    if (!last) ++at;
  }
  return Row{*time, time_end, at};
}

// The bytes of a UTF-8 character from its first byte (1 for a byte that cannot start one: the
// validation refuses it).
std::size_t character_length(char first) {
  const auto b = static_cast<unsigned char>(first);
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// How much of `piece` is whole characters: all of it, unless its last character is cut by its end.
std::size_t whole_characters(std::string_view piece) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, piece.size()); ++back) {
    const auto b = static_cast<unsigned char>(piece[piece.size() - back]);
    if (b < 0x80) return piece.size();               // ASCII: nothing is cut
    if (b >= 0xC0)                                   // the first byte of the last character
      return character_length(piece[piece.size() - back]) > back && b < 0xF8 ? piece.size() - back : piece.size();
  }
  return piece.size();
}

bool is_header(std::string_view line) {
  const std::string_view first = line.substr(0, line.find(','));
  return first.empty() || !is_ascii_digit(first.front());
}

support::CodedError format_error(std::string_view label, std::string_view what) {
  return support::CodedError::make_owned("binance_format", "The " + std::string(label) + " archive " + std::string(what) +
                                                               ". Nothing was imported.");
}

support::CodedError unexpected_row(std::string_view label, std::size_t line_number) {
  return format_error(label, "has an unexpected row " + std::to_string(line_number) +
                                 ": Binance may have changed its format");
}

}  // namespace

AssembledSize::Passed AssembledSize::add(std::size_t line_bytes) {
  if (candles_.fetch_add(1, std::memory_order_relaxed) + 1 > datasets::kMaxCandles) return Passed::candles;
  if (bytes_.fetch_add(line_bytes, std::memory_order_relaxed) + line_bytes > datasets::kMaxCsvBytes) return Passed::bytes;
  return Passed::nothing;
}

void ArchiveCsvReader::feed(std::string_view piece) {
  check_utf8(piece);
  for (std::size_t at = 0;;) {
    const std::size_t next = piece.find('\n', at);
    if (next == std::string_view::npos) {
      if (!fault_ && utf8_) partial_line_.append(piece.substr(at));
      return;
    }
    if (partial_line_.empty() && next == at) {
      ++line_number_;  // a blank line
    } else if (partial_line_.empty()) {
      take_line(piece.substr(at, next - at));
    } else {
      partial_line_.append(piece.substr(at, next - at));
      take_line(partial_line_);
      partial_line_.clear();
    }
    at = next + 1;
  }
}

void ArchiveCsvReader::check_utf8(std::string_view piece) {
  if (!utf8_) return;
  if (!cut_character_.empty()) {
    // Complete the character the last piece ended inside.
    const std::size_t needed = character_length(cut_character_.front()) - cut_character_.size();
    const std::size_t taken = std::min(needed, piece.size());
    cut_character_.append(piece.substr(0, taken));
    piece.remove_prefix(taken);
    if (taken < needed) return;
    utf8_ = support::is_valid_utf8(cut_character_);
    cut_character_.clear();
  }
  const std::size_t whole = whole_characters(piece);
  utf8_ = utf8_ && support::is_valid_utf8(piece.substr(0, whole));
  cut_character_.assign(piece.substr(whole));
}

void ArchiveCsvReader::take_line(std::string_view line) {
  ++line_number_;
  // Rows of a text that is not UTF-8 are not read: that fault is the answer.
  if (fault_ || !utf8_) return;
  if (line.ends_with('\r')) line.remove_suffix(1);
  line = support::trim_white_space(line);
  if (line.empty()) return;
  if (line.find('\r') != std::string_view::npos) {
    fault_ = format_error(label_, "ends its lines with carriage returns alone, without line feeds: Binance may have "
                                  "changed its format");
    return;
  }
  if (line_number_ == 1 && is_header(line)) return;
  auto row = read_row(line);
  if (!row) {
    fault_ = unexpected_row(label_, line_number_);
    return;
  }
  if (row->open_time < start_ || row->open_time >= end_) return;
  std::string kept = std::to_string(row->open_time);
  kept.append(line.substr(row->time_end, row->numbers_end - row->time_end));
  switch (assembled_.add(kept.size() + 1)) {
    case AssembledSize::Passed::nothing: rows_.push_back({row->open_time, std::move(kept)}); return;
    case AssembledSize::Passed::candles:
      fault_ = format_error(label_, "takes the download past " + std::to_string(datasets::kMaxCandles) +
                                        " candles, more than a dataset holds");
      return;
    case AssembledSize::Passed::bytes:
      fault_ = format_error(label_, "takes the download past 20 MiB, more than a dataset holds");
      return;
  }
}

Result<void> ArchiveCsvReader::finish() {
  if (!partial_line_.empty()) {
    const std::string last = std::move(partial_line_);
    partial_line_.clear();
    take_line(last);
  }
  if (!utf8_ || !cut_character_.empty())
    return support::fail(support::CodedError::make_owned("binance_format",
                                                         "The " + label_ + " archive is not UTF-8 text."));
  if (fault_) return support::fail(*fault_);
  return {};
}

Result<void> parse_archive_csv(std::string_view csv, std::string_view label, std::int64_t start, std::int64_t end,
                               std::vector<ArchiveRow>& rows) {
  AssembledSize own(0);
  ArchiveCsvReader reader(label, start, end, rows, own);
  reader.feed(csv);
  return reader.finish();
}

}  // namespace velmar::binance
