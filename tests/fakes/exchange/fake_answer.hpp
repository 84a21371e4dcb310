#pragma once
// Test helper: what one route of the fake exchange answers to one GET.
#include <cstdint>
#include <optional>
#include <string>

namespace velmar::fakes {

struct FakeAnswer {
  int status = 200;
  std::string body{};
  std::optional<std::uint64_t> zeros{};  // a body of this many zero bytes, streamed without Content-Length
  int delay_ms = 0;
  std::string location{};  // for a 3xx status
};

}  // namespace velmar::fakes
