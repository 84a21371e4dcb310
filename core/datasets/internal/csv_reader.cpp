#include "datasets/internal/csv_reader.hpp"

#include <bit>
#include <cstdint>

#include "support/byte_words.hpp"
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
  using support::flag_bytes_equal;
  for (; end - p >= 8; p += 8) {
    const std::uint64_t word = support::load_word(p);
    const std::uint64_t found = flag_bytes_equal(word, ',') | flag_bytes_equal(word, '\n') | flag_bytes_equal(word, '\r');
    if (found != 0) return p + (std::countr_zero(found) >> 3);
  }
  while (p < end && !ends_field(*p)) ++p;
  return p;
}

// Eight bytes at a time: a record starts at each byte that is no line end but follows one.
std::size_t count_records(std::string_view text) {
  using support::bytes_equal_exactly;
  std::size_t count = 0;
  std::uint64_t before = support::kByteHighs;  // the text starts after a line end
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const std::uint64_t word = support::load_word(text.data() + i);
    const std::uint64_t ends = bytes_equal_exactly(word, '\n') | bytes_equal_exactly(word, '\r');
    // Few words start a record, and those mostly one: its bits are cleared one by one.
    for (std::uint64_t starts = ~ends & ((ends << 8) | (before >> 56)) & support::kByteHighs; starts != 0;
         starts &= starts - 1) {
      ++count;
    }
    before = ends;
  }
  bool after_end = (before >> 63) != 0;
  for (; i < text.size(); ++i) {
    const bool end = is_line_end(text[i]);
    count += after_end && !end ? 1 : 0;
    after_end = end;
  }
  return count;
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
  quoted_.clear();
  for (;;) {
    if (pos_ < text_.size() && text_[pos_] == '"') {
      const std::size_t begin = unquoted_.size();
      if (auto closed = read_quoted_field(); !closed) return std::unexpected(std::move(closed.error()));
      quoted_.push_back({fields.size(), begin, unquoted_.size()});
      fields.emplace_back();
    } else {
      fields.push_back(trim_field(read_plain_field()));
    }
    if (pos_ >= text_.size() || text_[pos_] != ',') break;
    ++pos_;
  }
  // unquoted_ is complete: only now may views point into it.
  for (const QuotedField& q : quoted_) {
    fields[q.index] = trim_field(std::string_view(unquoted_).substr(q.begin, q.end - q.begin));
  }
  if (width_ == 0) width_ = fields.size();
  if (fields.size() != width_) {
    return std::unexpected("Line " + std::to_string(record_line_) + " has " + std::to_string(fields.size()) +
                           " fields, but the header has " + std::to_string(width_) + ". No rows were imported.");
  }
  return true;
}

std::string_view CsvReader::read_plain_field() {
  const std::size_t start = pos_;
  pos_ = static_cast<std::size_t>(find_field_end(text_.data() + pos_, text_.data() + text_.size()) - text_.data());
  return text_.substr(start, pos_ - start);
}

// Appends to unquoted_ the text between the quotes with doubled quotes made single, then anything up
// to the next comma or line end as it stands. A field whose closing quote is not on its line is
// refused as check_quotes words it.
std::expected<void, std::string> CsvReader::read_quoted_field() {
  ++pos_;
  for (;;) {
    const std::size_t close = text_.find('"', pos_);
    const std::string_view inside = text_.substr(pos_, std::min(close, text_.size()) - pos_);
    if (inside.find_first_of("\r\n") != std::string_view::npos) {
      return std::unexpected("Multiline or unclosed quoted fields are not supported by canonical OHLCV CSV.");
    }
    if (close == std::string_view::npos) return std::unexpected("Unclosed quoted field.");
    unquoted_.append(inside);
    pos_ = close + 1;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      unquoted_.push_back('"');
      ++pos_;
      continue;
    }
    break;
  }
  const std::size_t rest = pos_;
  pos_ = static_cast<std::size_t>(find_field_end(text_.data() + pos_, text_.data() + text_.size()) - text_.data());
  unquoted_.append(text_.substr(rest, pos_ - rest));
  return {};
}

}  // namespace velmar::datasets::internal
