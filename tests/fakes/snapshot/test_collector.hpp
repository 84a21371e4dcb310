#pragma once
// Test helper: a collector key pair of the tests' own (Ed25519, from a seed) that signs snapshot
// bodies as the service does: 128 lower-case hexadecimal digits over the exact bytes.
//   TestCollector collector;                     // the fixed test seed
//   std::string sig = collector.sign(body);      // the x-signature value
//   client_key = collector.public_key();         // what the client is built with
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::fakes {

class TestCollector {
 public:
  // The fixed seed of the test key, unless another seed byte is given.
  explicit TestCollector(std::uint8_t seed_byte = 7);

  [[nodiscard]] const std::array<std::uint8_t, 32>& public_key() const { return public_key_; }
  [[nodiscard]] std::string public_key_hex() const;
  // The detached signature of `body` as 128 lower-case hexadecimal digits.
  [[nodiscard]] std::string sign(std::string_view body) const;

 private:
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 64> secret_key_{};
};

}  // namespace velmar::fakes
