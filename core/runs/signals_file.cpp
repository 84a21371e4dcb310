/*
 * Parses comma-separated times and rule states into one state list per rule, aligned with a
 * dataset's candles. The text is checked for size and encoding, then the first non-blank line
 * becomes the rules and each later non-blank line fills one candle's slot in all of them. Rows may
 * come in any order, because a row finds its slot by its time and not by its place in the file.
 * The first problem stops the parse. Names are copied out of the text, so the result does not
 * depend on the input staying alive.
 */
#include "runs/signals_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "datasets/dataset.hpp"
#include "runs/signals_time.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"

namespace velmar::runs {

using support::fail;
using support::Result;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Trims Unicode white space; the ASCII spaces that nearly every file holds are stripped without ICU.
std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && is_ascii_space(s[begin])) ++begin;
  while (end > begin && is_ascii_space(s[end - 1])) --end;
  s = s.substr(begin, end - begin);
  // In UTF-8 every byte of a multi-byte character is 0x80 or more, so the two end bytes are enough
  // to tell whether a space such as U+00A0 could be there. The cast is needed because char may be
  // signed, and then no value would reach 0x80.
  const auto non_ascii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  if (!s.empty() && (non_ascii(s.front()) || non_ascii(s.back()))) return support::trim_white_space(s);
  return s;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `s` equals the lower-case ASCII text `lower` when its ASCII letters are lower-cased.
bool equals_ascii_lower(std::string_view s, std::string_view lower) {
  // The sizes are compared first because std::equal reads as many characters of lower as s has.
  // Only s is lower-cased, so a capital in lower would never match.
  return s.size() == lower.size() &&
         std::equal(s.begin(), s.end(), lower.begin(), [](char a, char b) { return ascii_lower(a) == b; });
}

// The lines of the text, every one counted; a line feed ends a line, with a carriage return before it.
class LineReader {
 public:
  // Only a view is kept, so the text must outlive both the reader and the lines it returns.
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line, or nullopt at the end of the text.
  std::optional<std::string_view> next() {
    // A line feed at the very end does not start another, empty line. The count goes up only when
    // a line is returned, so number() is the 1-based number of the latest one.
    if (pos_ >= text_.size()) return std::nullopt;
    ++number_;
    const char* start = text_.data() + pos_;
    const auto* feed = static_cast<const char*>(std::memchr(start, '\n', text_.size() - pos_));
    // The last line may lack a line feed; moving pos_ to the end makes the next call return
    // nullopt.
    if (feed == nullptr) {
      pos_ = text_.size();
      return std::string_view(start, text_.data() + text_.size());
    }
    pos_ = static_cast<std::size_t>(feed - text_.data()) + 1;
    std::string_view line(start, feed);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }
  // The next line that is not blank.
  std::optional<std::string_view> next_filled() {
    // Skipped blank lines still pass through next(), so they are counted and error messages give
    // the line's real place in the file.
    while (auto line = next()) {
      if (!trim(*line).empty()) return line;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The text is not trimmed here, so a space between the side and the colon makes the column
// invalid.
std::optional<SignalSide> read_side(std::string_view text) {
  if (equals_ascii_lower(text, "entry")) return SignalSide::entry;
  if (equals_ascii_lower(text, "exit")) return SignalSide::exit;
  return std::nullopt;
}

// One rule column of the header: side, colon, name.
Result<SignalRule> read_rule_column(std::string_view column, const std::vector<SignalRule>& earlier) {
  // The first colon splits the column, so entry:a:b has the name a:b. The npos case is tested on
  // its own because substr(0, npos) would accept a bare "entry" as a side.
  const std::size_t colon = column.find(':');
  const auto side = colon == std::string_view::npos ? std::nullopt : read_side(column.substr(0, colon));
  if (!side) {
    return fail("signals_header", "Column " + quoted(column) +
                                      " must start with entry: or exit:, for example entry:rsi_below_10.");
  }
  const std::string_view name = trim(column.substr(colon + 1));
  // Length is counted in characters, not bytes: forty two-byte letters take 80 bytes and still
  // pass.
  if (name.empty() || support::count_scalars(name) > kMaxSignalNameChars) {
    return fail("signals_header", "Column " + quoted(column) + " needs a name of 1 to " +
                                      std::to_string(kMaxSignalNameChars) + " characters after the colon.");
  }
  // The side is compared after parsing but the name exactly, so "ENTRY: a" repeats entry:a, while
  // entry:A and exit:a do not.
  const bool repeated = std::any_of(earlier.begin(), earlier.end(),
                                    [&](const SignalRule& r) { return r.side == *side && r.name == name; });
  if (repeated) return fail("signals_header", "Column " + quoted(column) + " appears twice.");
  return SignalRule{std::string(name), *side, {}};
}

Result<std::vector<SignalRule>> read_header(std::string_view line) {
  std::vector<SignalRule> rules;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t comma = line.find(',', start);
    // With no comma left, the length passed is at least the rest of the line and substr stops at
    // its end. After a trailing comma start equals the line's size, which substr accepts, giving
    // an empty field.
    const std::string_view field = trim(line.substr(start, comma - start));
    if (first && !equals_ascii_lower(field, "time")) {
      return fail("signals_header", "The first column must be named time.");
    }
    if (!first) {
      VELMAR_TRY(SignalRule rule, read_rule_column(field, rules));
      rules.push_back(std::move(rule));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Checked before the limit, so 17 exit columns are answered with the missing entry.
  const bool has_entry =
      std::any_of(rules.begin(), rules.end(), [](const SignalRule& r) { return r.side == SignalSide::entry; });
  if (!has_entry) return fail("signals_header", "Add at least one entry: column.");
  // RowReader's field array has room for the time and kMaxSignalRules cells; this limit is what
  // makes every rule's cell fit.
  if (rules.size() > kMaxSignalRules) {
    return fail("signals_header",
                "A signals file can have at most " + std::to_string(kMaxSignalRules) + " rules.");
  }
  return rules;
}

// Expects a trimmed cell. An empty one is valid and means unknown, while nullopt means the text
// cannot be read, as with 1.0 or yes.
std::optional<SignalState> read_cell(std::string_view cell) {
  if (cell.empty()) return SignalState::unknown;
  if (cell == "1" || equals_ascii_lower(cell, "true")) return SignalState::yes;
  if (cell == "0" || equals_ascii_lower(cell, "false")) return SignalState::no;
  return std::nullopt;
}

// Reads the data rows into the rules' values, one candle per row.
class RowReader {
 public:
  RowReader(const datasets::Dataset& dataset, std::vector<SignalRule>& rules)
      : dataset_(dataset), rules_(rules), named_(dataset.candles.size(), 0) {
    // Every candle starts as unknown, so those without a row need no later step.
    for (SignalRule& rule : rules_) rule.values.assign(dataset.candles.size(), SignalState::unknown);
  }

  Result<void> read(std::string_view line, std::size_t line_number) {
    const std::string at_line = "Line " + std::to_string(line_number);
    std::array<std::string_view, kMaxSignalRules + 1> fields;
    const std::size_t count = split_fields(line, fields);
    // Equal counts mean that every field read below was stored, since the count also includes
    // fields that did not fit in the array.
    if (count != rules_.size() + 1) {
      return fail("signals_row", at_line + " has " + std::to_string(count) + " values, the header has " +
                                     std::to_string(rules_.size() + 1) + ".");
    }
    const std::string_view time_text = trim(fields[0]);
    const auto time = parse_signals_time(time_text);
    if (!time) {
      return fail("signals_time", at_line + ": " + quoted(time_text) +
                                      " is not a time. Use Unix milliseconds or YYYY-MM-DD HH:MM in UTC.");
    }
    const auto position = candle_position(*time);
    if (!position) {
      return fail("signals_time", at_line + ": no candle of " + dataset_.manifest.spec.symbol + " opens at " +
                                      std::string(time_text) +
                                      ". Each time must be the open time of a candle of the chosen dataset, in UTC.");
    }
    // A separate mark is needed because a row of empty cells leaves the values unknown, as if it
    // had not been there. The mark belongs to the candle, so one time written in two forms is
    // caught as well.
    if (named_[*position] != 0) {
      return fail("signals_time", at_line + ": the time " + std::string(time_text) + " appears twice.");
    }
    named_[*position] = 1;
    for (std::size_t k = 0; k < rules_.size(); ++k) {
      const std::string_view cell = trim(fields[k + 1]);
      const auto state = read_cell(cell);
      if (!state) {
        return fail("signals_value", at_line + ", column " + signal_rule_column(rules_[k]) + ": " + quoted(cell) +
                                         " must be 1, 0 or empty.");
      }
      rules_[k].values[*position] = *state;
    }
    return {};
  }

 private:
  // Splits at every comma; keeps the first fields that fit and returns the count of all of them.
  static std::size_t split_fields(std::string_view line, std::array<std::string_view, kMaxSignalRules + 1>& fields) {
    // Text after the last comma is a field too, even when empty, so a line with two commas has 3
    // fields.
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = line.find(',', start);
      if (count < fields.size()) fields[count] = line.substr(start, comma - start);
      ++count;
      if (comma == std::string_view::npos) return count;
      start = comma + 1;
    }
  }

  // Candles open exactly one interval apart, so a time's position is computed and then confirmed.
  [[nodiscard]] std::optional<std::size_t> candle_position(std::int64_t time) const {
    const auto& candles = dataset_.candles;
    // Widened to 64 bits before multiplying; a daily interval gives 86,400 * 1000 = 86,400,000 ms.
    const std::uint64_t step = std::uint64_t{dataset_.manifest.spec.interval_seconds} * 1000;
    // The order matters: the empty test protects front(), the step test protects the division, and
    // an earlier time would wrap around in the unsigned subtraction.
    if (candles.empty() || step == 0 || time < candles.front().open_time) return std::nullopt;
    // As time is not earlier than the first candle, the unsigned difference is exact even where a
    // signed one would overflow.
    const std::uint64_t offset = static_cast<std::uint64_t>(time) - static_cast<std::uint64_t>(candles.front().open_time);
    // With five daily candles from 2024-03-01, 2024-03-06 gives 432,000,000 / 86,400,000 = 5, past
    // the last index 4. The time 01:00 on the first day leaves a remainder of 3,600,000.
    if (offset % step != 0 || offset / step >= candles.size()) return std::nullopt;
    const auto position = static_cast<std::size_t>(offset / step);
    // Refuses the time when the candle at that index opens at another moment, as it would after a
    // gap in the data.
    if (candles[position].open_time != time) return std::nullopt;
    return position;
  }

  const datasets::Dataset& dataset_;
  std::vector<SignalRule>& rules_;
  std::vector<std::uint8_t> named_;
};

}  // namespace

std::string_view signal_side_text(SignalSide side) { return side == SignalSide::entry ? "entry" : "exit"; }

std::string signal_rule_column(const SignalRule& rule) {
  return std::string(signal_side_text(rule.side)) + ":" + rule.name;
}

Result<SignalsFile> parse_signals_file(std::string_view bytes, std::string_view file_name,
                                       const datasets::Dataset& dataset) {
  // Size comes first, so an oversized file is refused before its bytes are scanned.
  if (bytes.size() > kMaxSignalsFileBytes) return fail("signals_file", "The signals file is larger than 64 MB.");
  if (!support::is_valid_utf8(bytes)) return fail("signals_file", "The signals file must be UTF-8 text.");
  std::string_view text = bytes;
  // Left in place, the mark would stand in front of the first column's name.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

  LineReader lines(text);
  const auto header = lines.next_filled();
  if (!header) return fail("signals_file", "The signals file is empty.");
  VELMAR_TRY(std::vector<SignalRule> rules, read_header(*header));

  RowReader rows(dataset, rules);
  std::uint64_t row_count = 0;
  while (const auto line = lines.next_filled()) {
    VELMAR_CHECK(rows.read(*line, lines.number()));
    ++row_count;
  }
  if (row_count == 0) return fail("signals_file", "The signals file has a header but no rows.");
  // The row reader still refers to rules, so nothing may be read through it after this move.
  return SignalsFile{std::string(file_name), support::sha256_hex(bytes), std::move(rules), row_count};
}

}  // namespace velmar::runs
