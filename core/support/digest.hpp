#pragma once
// SHA-256 through OpenSSL's EVP interface, as 64 lowercase hexadecimal digits.
//   sha256_hex("abc") == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
//   Sha256 h; h.update(part1); h.update(part2); std::string id = h.finish_hex();
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::support {

using Sha256Digest = std::array<std::uint8_t, 32>;

[[nodiscard]] std::string sha256_hex(std::string_view bytes);
[[nodiscard]] Sha256Digest sha256(std::string_view bytes);
// Lowercase hexadecimal of any bytes.
[[nodiscard]] std::string to_hex(const std::uint8_t* bytes, std::size_t n);
// The value of one hexadecimal digit (either case), or none.
[[nodiscard]] std::optional<std::uint8_t> hex_digit(char c);
// Pairs of hexadecimal digits (either case), high half first; none for an odd length or a pair
// that is not two digits.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text);

// Incremental SHA-256; finish once.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  void update(std::string_view bytes);
  [[nodiscard]] Sha256Digest finish();
  [[nodiscard]] std::string finish_hex();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmar::support
