#include "datasets/internal/csv_reader.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "support/text.hpp"

namespace velmar::datasets::internal {

namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool ends_field(char c) { return c == ',' || is_line_end(c); }

std::string_view trim_field(std::string_view field) {
  if (field.empty() || (!may_be_white_space(field.front()) && !may_be_white_space(field.back()))) return field;
  return support::trim_white_space(field);
}

}  // namespace

bool may_be_white_space(char c) {
  auto b = static_cast<unsigned char>(c);
  return b == ' ' || (b >= 0x09 && b <= 0x0D) || b >= 0x80;
}

// In each word the lowest flagged byte is a true match (false flags only appear above one).
const char* find_field_end(const char* p, const char* end) {
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  auto flags = [](std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighs;
  };
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t found = flags(word, ',') | flags(word, '\n') | flags(word, '\r');
    if (found != 0) return p + (std::countr_zero(found) >> 3);
  }
  while (p < end && !ends_field(*p)) ++p;
  return p;
}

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

std::string_view CsvReader::peek_record() {
  skip_line_ends();
  record_line_ = line_;
  return text_.substr(pos_);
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
  pos_ = static_cast<std::size_t>(find_field_end(text_.data() + pos_, text_.data() + text_.size()) - text_.data());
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
