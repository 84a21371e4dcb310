#pragma once
// Random values from the kernel's CSPRNG (getrandom), and the injectable random source.
//   std::string id = uuid_v4();           // "3f0c1b9e-7a2d-4c41-9e8f-0b6a5d4c3b2a"
//   std::string token = random_token_hex(32);  // 64 hex digits
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmar::support {

// Fills `out` from getrandom (retrying short and interrupted reads; aborts if the kernel refuses).
void random_bytes(std::span<std::uint8_t> out);
// `n` random bytes as 2n lowercase hexadecimal digits.
[[nodiscard]] std::string random_token_hex(std::size_t n);
// A random version-4 UUID in its hyphenated lowercase form (36 characters).
[[nodiscard]] std::string uuid_v4();
// True for the 36-character lowercase hyphenated form of a UUID.
[[nodiscard]] bool is_lowercase_uuid(std::string_view text);
// The UUID text of 16 given bytes with the version and variant bits set (for tests and sources).
[[nodiscard]] std::string uuid_v4_from_bytes(std::span<const std::uint8_t, 16> bytes);

// The random source passed to code that must be testable.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void fill(std::span<std::uint8_t> out) = 0;
  [[nodiscard]] std::string uuid_v4();
  [[nodiscard]] std::string token_hex(std::size_t n);
};
// getrandom.
class SystemRandom final : public RandomSource {
 public:
  void fill(std::span<std::uint8_t> out) override { random_bytes(out); }
};

}  // namespace velmar::support
