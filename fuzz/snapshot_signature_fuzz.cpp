// The x-signature text and the signature check before a body is read: hexadecimal text decodes to
// what it encodes, a body signed by the key always passes the signature step, and nothing else does.
// The first byte picks the case: the rest as a signature text over a fixed body, or as a body signed
// with the fixed key (then checked with one changed byte).
#include <sodium.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "public_data/snapshot_signature.hpp"
#include "support/digest.hpp"

using namespace velmar;

namespace {

struct Keys {
  public_data::CollectorKey public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
  Keys() {
    if (sodium_init() < 0) std::abort();
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
  }
  [[nodiscard]] std::string sign(std::string_view body) const {
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                         secret_key.data());
    return support::to_hex(sig.data(), sig.size());
  }
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Keys keys;
  if (size == 0) return 0;
  const std::string_view rest = fuzz::text_of(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    if (auto bytes = support::decode_hex(rest))
      fuzz::require(support::to_hex(bytes->data(), bytes->size()) == lower(rest), "hex decodes to what it encodes");
    (void)public_data::check_signature("body", rest, keys.public_key);
    (void)public_data::verify_snapshot("body", rest, keys.public_key, "source", 0);
    return 0;
  }
  const std::string signature = keys.sign(rest);
  fuzz::require(public_data::check_signature(rest, " " + signature + "\t", keys.public_key).has_value(),
                "the key's signature passes");
  auto verified = public_data::verify_snapshot(rest, signature, keys.public_key, "source", INT64_MAX);
  fuzz::require(verified || (verified.error() != public_data::kWrongSignature &&
                             verified.error() != public_data::kMalformedSignature),
                "a signed body fails only on its content");
  if (!rest.empty()) {
    std::string changed(rest);
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x20);
    fuzz::require(public_data::check_signature(changed, signature, keys.public_key).error() ==
                      public_data::kWrongSignature,
                  "a changed body fails the signature");
  }
  return 0;
}
