#pragma once
// The collector's Ed25519 signature over the exact body bytes, checked before anything in the body
// is read, and the verified snapshot assembled from a body that passes every check.
//   auto key = collector_key_from_hex(settings_hex);                  // 32 bytes, or none
//   auto snapshot = verify_snapshot(body, signature, *key, source, now);
//   if (!snapshot) show(snapshot.error());  // "World data signature is malformed and was refused"
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "public_data/world_data.hpp"

namespace velmar::public_data {

// An Ed25519 public key.
using CollectorKey = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kMalformedSignature = "World data signature is malformed and was refused";
inline constexpr std::string_view kWrongSignature =
    "World data signature does not match VELMAR's collector key, so the data was refused";

// Exactly 64 hexadecimal digits.
[[nodiscard]] std::optional<CollectorKey> collector_key_from_hex(std::string_view text);

// Whether `signature` (128 hexadecimal digits, white space around them ignored) is the collector's
// signature of `body`; the refusal text otherwise.
[[nodiscard]] std::expected<void, std::string> check_signature(std::string_view body, std::string_view signature,
                                                               const CollectorKey& key);

// The signature check, then the document's reading and content checks, then the snapshot with its
// figures: sha256 of the body, `source` as attribution, fetched_at = now, next_check_at = 0.
[[nodiscard]] std::expected<WorldSnapshot, std::string> verify_snapshot(std::string_view body,
                                                                        std::string_view signature,
                                                                        const CollectorKey& key,
                                                                        std::string_view source, std::int64_t now);

}  // namespace velmar::public_data
