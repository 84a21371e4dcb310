#include "mcp/internal/unique_fd.hpp"

#include <unistd.h>

#include <system_error>

namespace velmar::mcp::internal {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string system_text(int error_number) { return std::generic_category().message(error_number); }

}  // namespace velmar::mcp::internal
