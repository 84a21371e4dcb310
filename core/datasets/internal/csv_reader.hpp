#pragma once
// Reads a CSV text record by record without copying: comma delimiter, double-quote quoting (a doubled
// quote inside a quoted field is one quote), records ended by LF, CRLF or CR, blank lines skipped,
// Unicode white space trimmed around every field, and every record as wide as the first. A quoted
// field opens only at a field's first byte and must close on its line.
//   VELMAR_CHECK(check_quotes(text));
//   CsvReader reader(text);
//   std::vector<std::string_view> fields;
//   while (auto more = reader.next(fields)) { if (!*more) break; use(reader.record_line(), fields); }
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/result.hpp"

namespace velmar::datasets::internal {

// Quoted fields open and close on one line: "dataset_csv" errors otherwise.
[[nodiscard]] Result<void> check_quotes(std::string_view text);

// True when the byte may start or end a white-space character: ASCII 0x09-0x0D and 0x20, or any
// non-ASCII byte (U+0085, U+00A0, U+2000 ... are multi-byte).
[[nodiscard]] bool may_be_white_space(char c);
// The first comma, line feed or carriage return at or after `p`, or `end`; eight bytes at a time.
[[nodiscard]] const char* find_field_end(const char* p, const char* end);

// The records CsvReader reads from `text` when it has no fault: its lines that are not blank.
[[nodiscard]] std::size_t count_records(std::string_view text);

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}
  // The records of a text read on from a point after a record of `width` fields (a header read
  // apart): every record must be as wide.
  CsvReader(std::string_view text, std::size_t width) : text_(text), width_(width) {}

  // Reads the next record into `fields` (views valid until the next call): true when one was read,
  // false at the end of the text, or the description of a quoted field left open at its line end or
  // at the end of the text, or of a record of another width.
  [[nodiscard]] std::expected<bool, std::string> next(std::vector<std::string_view>& fields);
  // The text from the start of the next record on (blank lines skipped; empty at the end), for a
  // caller that reads a plain record itself and then passes it with skip_record; record_line() is
  // then the record's line.
  [[nodiscard]] std::string_view peek_record();
  // Passes the first `length` bytes of what peek_record gave: a whole record without its line end.
  void skip_record(std::size_t length) { pos_ += length; }
  // The 1-based line at which the last record read starts.
  [[nodiscard]] std::size_t record_line() const { return record_line_; }

 private:
  // A field of the current record taken from unquoted_[begin, end).
  struct QuotedField {
    std::size_t index;
    std::size_t begin;
    std::size_t end;
  };

  void skip_line_ends();
  [[nodiscard]] std::string_view read_plain_field();
  [[nodiscard]] std::expected<void, std::string> read_quoted_field();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
  std::size_t width_ = 0;  // fields of the first record, 0 before it
  std::string unquoted_;   // the fields of the current record that needed unquoting
  std::vector<QuotedField> quoted_;
};

}  // namespace velmar::datasets::internal
