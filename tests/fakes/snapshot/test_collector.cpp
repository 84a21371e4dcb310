/*
 * Derives an Ed25519 key pair from a seed that repeats one byte, so equal seed bytes give equal
 * keys in every process, and signs bodies with it.
 */
#include "test_collector.hpp"

#include <sodium.h>

#include <cstdlib>

#include "support/digest.hpp"

namespace velmar::fakes {

TestCollector::TestCollector(std::uint8_t seed_byte) {
  // Returns 1 when already initialised, so a second collector passes; only a negative result is a
  // failure.
  if (sodium_init() < 0) std::abort();
  std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
  seed.fill(seed_byte);
  crypto_sign_seed_keypair(public_key_.data(), secret_key_.data(), seed.data());
}

std::string TestCollector::public_key_hex() const { return support::to_hex(public_key_.data(), public_key_.size()); }

std::string TestCollector::sign(std::string_view body) const {
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                       secret_key_.data());
  return support::to_hex(signature.data(), signature.size());
}

}  // namespace velmar::fakes
