#pragma once
// Reads line-feed-terminated UTF-8 lines from a socket through an 8 KiB buffer, each line
// within a deadline and a byte limit.
#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "support/coded_error.hpp"

namespace velmar::mcp::internal {

class LineReader {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a last line may end with the stream instead of a line feed.
  enum class LastLine { needs_line_feed, may_end_stream };

  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its trailing carriage returns and line feeds, or nothing at the end
  // of the stream. Fails with "line not received in time", "incomplete line", "line too long"
  // (more than `limit` bytes, line feed included), "invalid UTF-8" or the system's text.
  [[nodiscard]] support::Result<std::optional<std::string>> read_line(std::size_t limit, Clock::time_point deadline,
                                                                      LastLine last_line);

 private:
  // Refills the empty buffer; false at the end of the stream.
  [[nodiscard]] support::Result<bool> fill(Clock::time_point deadline);

  int fd_;
  std::array<char, 8192> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace velmar::mcp::internal
