#pragma once
// Stream buffers over the process's standard descriptors that report failures as
// std::system_error, so that a failed read is told apart from the end of input.
#include <array>
#include <streambuf>

namespace velmar::mcp::internal {

class FdInputBuf : public std::streambuf {
 public:
  explicit FdInputBuf(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::array<char, 65536> buffer_{};
};

// Unbuffered: every put reaches the descriptor before it returns.
class FdOutputBuf : public std::streambuf {
 public:
  explicit FdOutputBuf(int fd) : fd_(fd) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;

 private:
  int fd_;
};

}  // namespace velmar::mcp::internal
