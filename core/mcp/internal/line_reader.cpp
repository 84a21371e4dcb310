/*
 * Cuts a socket's byte stream into lines. read_line takes bytes from the buffer up to a line feed
 * and calls fill only when the buffer is empty; what follows the line feed stays there for the
 * next call. The deadline is therefore checked only when more input is needed.
 */
#include "mcp/internal/line_reader.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "mcp/internal/unique_fd.hpp"
#include "support/text.hpp"

namespace velmar::mcp::internal {
namespace {

using support::fail;
using support::Result;

constexpr std::string_view read_code = "bridge_read";

Result<std::optional<std::string>> finish(std::string line) {
  // Checked on the whole line, because a character may be split between two refills.
  if (!support::is_valid_utf8(line)) return fail(read_code, "invalid UTF-8");
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

Result<bool> LineReader::fill(Clock::time_point deadline) {
  for (;;) {
    // Rounded up, so a remaining 0.4 ms waits 1 ms instead of counting as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return fail(read_code, "line not received in time");
    pollfd waiting{fd_, POLLIN, 0};
    // Capped so that a distant deadline still fits poll's int.
    const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return fail(read_code, system_text(errno));
    if (ready == 0) continue;  // the loop head reports the deadline
    const ssize_t received = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0) return fail(read_code, system_text(errno));
    begin_ = 0;
    end_ = static_cast<std::size_t>(received);
    return received > 0;
  }
}

Result<std::optional<std::string>> LineReader::read_line(std::size_t limit, Clock::time_point deadline,
                                                         LastLine last_line) {
  std::string line;
  for (;;) {
    if (begin_ == end_) {
      VELMAR_TRY(const bool more, fill(deadline));
      if (!more) {
        if (line.empty()) return std::nullopt;
        if (last_line == LastLine::needs_line_feed) return fail(read_code, "incomplete line");
        return finish(std::move(line));
      }
    }
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
    const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
    const auto feed = std::find(first, last, '\n');
    const bool complete = feed != last;
    const auto stop = complete ? feed + 1 : last;
    line.append(first, stop);
    begin_ = static_cast<std::size_t>(stop - buffer_.begin());
    // Checked after every piece, so an endless line cannot grow without bound. With a limit of 10,
    // nine characters and a line feed pass; ten and a line feed fail.
    if (line.size() > limit) return fail(read_code, "line too long");
    if (complete) return finish(std::move(line));
  }
}

}  // namespace velmar::mcp::internal
