#include "datasets/internal/csv_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::datasets::internal {
namespace {

// The records CsvReader reads, one by one.
std::size_t records_read(std::string_view text) {
  CsvReader reader(text);
  std::vector<std::string_view> fields;
  std::size_t count = 0;
  while (auto more = reader.next(fields)) {
    if (!*more) break;
    ++count;
  }
  return count;
}

// Every form of line end and blank line, at every offset within the eight bytes read at once, in
// texts of one field a record.
TEST(CountRecords, CountsWhatTheReaderReads) {
  const std::vector<std::string> texts = {
      "",          "\n",           "\r\n\r\n",       "a",           "a\n",         "a\nb",
      "a\r\nb\r\n", "a\rb\rc",     "\n\na\n\n\nb\n", "\r\r\na\r\r", "ab cd\n\r\n\"g\"\n",
      "abcdefgh\nijklmnop\r\nqrstuvwx\ryz",        "\xC2\xA0x\n\xE2\x80\x83\n",
  };
  for (const std::string& text : texts) {
    for (std::size_t offset = 0; offset < 9; ++offset) {
      const std::string shifted = std::string(offset, 'p') + "\n" + text + text;
      EXPECT_EQ(count_records(shifted), records_read(shifted)) << "offset " << offset << ": " << text;
    }
  }
}

}  // namespace
}  // namespace velmar::datasets::internal
