#include "datasets/internal/csv_reader.hpp"

#include <cstring>

#include "support/text.hpp"

namespace velmar::datasets::internal {

namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool ends_field(char c) { return c == ',' || is_line_end(c); }

// True when the byte may start or end a white-space character: ASCII 0x09-0x0D and 0x20, or any
// non-ASCII byte (U+0085, U+00A0, U+2000 ... are multi-byte).
bool may_be_white_space(char c) {
  auto b = static_cast<unsigned char>(c);
  return b == ' ' || (b >= 0x09 && b <= 0x0D) || b >= 0x80;
}

std::string_view trim_field(std::string_view field) {
  if (field.empty() || (!may_be_white_space(field.front()) && !may_be_white_space(field.back()))) return field;
  return support::trim_white_space(field);
}

}  // namespace

Result<void> check_quotes(std::string_view text) {
  std::size_t pos = 0;
  while ((pos = text.find('"', pos)) != std::string_view::npos) {
    std::size_t close = text.find('"', pos + 1);
    std::size_t line_end = text.find_first_of("\r\n", pos + 1);
    if (line_end < close) {
      return fail("dataset_csv", "Multiline or unclosed quoted fields are not supported by canonical OHLCV CSV.");
    }
    if (close == std::string_view::npos) return fail("dataset_csv", "Unclosed quoted field.");
    pos = close + 1;
  }
  return {};
}

void CsvReader::skip_line_ends() {
  while (pos_ < text_.size() && is_line_end(text_[pos_])) {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }
}

std::expected<bool, std::string> CsvReader::next(std::vector<std::string_view>& fields) {
  fields.clear();
  skip_line_ends();
  if (pos_ >= text_.size()) return false;
  record_line_ = line_;
  unquoted_.clear();
  for (;;) {
    fields.push_back(trim_field(read_field()));
    if (pos_ >= text_.size() || text_[pos_] != ',') break;
    ++pos_;
  }
  if (width_ == 0) width_ = fields.size();
  if (fields.size() != width_) {
    return std::unexpected("Line " + std::to_string(record_line_) + " has " + std::to_string(fields.size()) +
                           " fields, but the header has " + std::to_string(width_) + ". No rows were imported.");
  }
  return true;
}

std::string_view CsvReader::read_field() {
  if (pos_ < text_.size() && text_[pos_] == '"') return read_quoted_field();
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !ends_field(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

// The text between the quotes with doubled quotes made single, then anything up to the next comma or
// line end as it stands.
std::string_view CsvReader::read_quoted_field() {
  if (unquoted_.empty()) {
    // Every unquoted field of this record is shorter than the rest of its line: no reallocation.
    unquoted_.reserve(std::min(text_.find_first_of("\r\n", pos_), text_.size()) - pos_);
  }
  const std::size_t begin = unquoted_.size();
  ++pos_;
  for (;;) {
    std::size_t close = std::min(text_.find('"', pos_), text_.size());
    unquoted_.append(text_.substr(pos_, close - pos_));
    pos_ = std::min(close + 1, text_.size());
    if (pos_ < text_.size() && text_[pos_] == '"' && close < text_.size()) {
      unquoted_.push_back('"');
      ++pos_;
      continue;
    }
    break;
  }
  while (pos_ < text_.size() && !ends_field(text_[pos_])) unquoted_.push_back(text_[pos_++]);
  return std::string_view(unquoted_).substr(begin);
}

}  // namespace velmar::datasets::internal
