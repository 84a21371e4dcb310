/*
 * Moves bytes between a stream and a descriptor, retrying calls that a signal interrupted and
 * throwing on other errors, so end of file is the only quiet end of input.
 */
#include "mcp/internal/fd_streambuf.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace velmar::mcp::internal {

FdInputBuf::int_type FdInputBuf::underflow() {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::system_error(errno, std::generic_category());
    if (got == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    // Converted through the traits so that a 0xFF byte is not mistaken for end of file.
    return traits_type::to_int_type(buffer_[0]);
  }
}

FdOutputBuf::int_type FdOutputBuf::overflow(int_type c) {
  // No character to write and nothing buffered: report success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  xsputn(&byte, 1);
  return c;
}

std::streamsize FdOutputBuf::xsputn(const char* data, std::streamsize size) {
  std::streamsize done = 0;
  while (done < size) {
    const ssize_t written = ::write(fd_, data + done, static_cast<std::size_t>(size - done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw std::system_error(errno, std::generic_category());
    done += written;
  }
  return done;
}

}  // namespace velmar::mcp::internal
