#pragma once
// An owning file descriptor and the system's text for an errno value.
#include <string>

namespace velmar::mcp::internal {

// Closes its descriptor when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { close(); }

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int release();
  void close();

 private:
  int fd_ = -1;
};

// The system's text for an errno value, e.g. "Connection refused".
[[nodiscard]] std::string system_text(int error_number);

}  // namespace velmar::mcp::internal
