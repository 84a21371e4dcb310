#pragma once
// minisign signatures over update packages: plain Ed25519 ("Ed") and BLAKE2b-512-prehashed
// ("ED"), with the trusted comment's global signature checked too.
//   VELMAR_TRY(auto key, MinisignKey::from_base64(configured_key));
//   VELMAR_CHECK(key.verify(package_bytes, manifest_signature));
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "support/coded_error.hpp"

namespace velmar::app::updater {

class MinisignKey {
 public:
  // `text` is the base64 of a minisign public-key file (its comment line and key line).
  [[nodiscard]] static support::Result<MinisignKey> from_base64(std::string_view text);

  // `signature` is the base64 of a minisign signature file.
  [[nodiscard]] support::Result<void> verify(std::span<const std::uint8_t> message, std::string_view signature) const;

 private:
  MinisignKey() = default;
  std::array<std::uint8_t, 8> key_id_{};
  std::array<std::uint8_t, 32> public_key_{};
};

}  // namespace velmar::app::updater
