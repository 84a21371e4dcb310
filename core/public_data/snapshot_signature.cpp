/*
 * Checks an Ed25519 signature over the body with libsodium and builds a WorldSnapshot from a body
 * that passes. Keys and signatures come in as hexadecimal text and are length checked before their
 * bytes are used. verify_snapshot leaves at the first failing stage with that stage's text, so the
 * document reader is reached only with bytes the key's owner has signed.
 */
#include "public_data/snapshot_signature.hpp"

#include <sodium.h>

#include "public_data/snapshot_checks.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"

namespace velmar::public_data {
namespace {

// The static runs sodium_init once, even with several threads calling. It returns 1 when the
// library was already set up, hence the test for >= 0; a failure is remembered for the life of the
// process.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<CollectorKey> collector_key_from_hex(std::string_view text) {
  const auto bytes = support::decode_hex(text);
  CollectorKey key{};
  // The copy below relies on this: 62 digits give 31 bytes and 66 give 33, which would overrun the
  // array.
  if (!bytes || bytes->size() != key.size()) return std::nullopt;
  std::ranges::copy(*bytes, key.begin());
  return key;
}

std::expected<void, std::string> check_signature(std::string_view body, std::string_view signature,
                                                 const CollectorKey& key) {
  const auto bytes = support::decode_hex(support::trim_white_space(signature));
  // libsodium takes no signature length and reads crypto_sign_BYTES (64) bytes, so a shorter one
  // must be turned away first.
  if (!bytes || bytes->size() != crypto_sign_BYTES) return std::unexpected(std::string(kMalformedSignature));
  // If libsodium could not start, the check counts as failed and the text is that of a wrong
  // signature.
  const bool verified =
      sodium_ready() && crypto_sign_verify_detached(bytes->data(), reinterpret_cast<const unsigned char*>(body.data()),
                                                    body.size(), key.data()) == 0;
  if (!verified) return std::unexpected(std::string(kWrongSignature));
  return {};
}

std::expected<WorldSnapshot, std::string> verify_snapshot(std::string_view body, std::string_view signature,
                                                          const CollectorKey& key, std::string_view source,
                                                          std::int64_t now) {
  if (auto checked = check_signature(body, signature, key); !checked) return std::unexpected(std::move(checked).error());
  auto raw = read_snapshot_document(body);
  if (!raw) return std::unexpected(std::move(raw).error());
  if (auto refused = check_snapshot(*raw, now)) return std::unexpected(std::move(*refused));

  WorldSnapshot snapshot{.sha256 = support::sha256_hex(body),
                         .source = std::string(source),
                         .sources = std::move(raw->sources),
                         .series = {},
                         .events = std::move(raw->events),
                         .generated_at = raw->generated_at,
                         .fetched_at = now,
                         .next_check_at = 0,
                         .bytes = body.size()};
  snapshot.series.reserve(raw->series.size());
  // Each raw series is moved from, so raw must not be read after this loop.
  for (RawSeries& s : raw->series) snapshot.series.push_back(world_series(std::move(s)));
  return snapshot;
}

}  // namespace velmar::public_data
