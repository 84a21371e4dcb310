/*
 * Makes the bridge's random values with the support library and uses OpenSSL for the keyed proof
 * and the comparison.
 */
#include "mcp/internal/secrets.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>

#include "support/digest.hpp"
#include "support/random.hpp"

namespace velmar::mcp::internal {
namespace {

std::string uuid_v4_hex() {
  std::string uuid = support::uuid_v4();
  // Removes four hyphens from 36 characters, leaving 32; two such parts make a 64-digit token.
  std::erase(uuid, '-');
  return uuid;
}

}  // namespace

std::string make_token() { return uuid_v4_hex() + uuid_v4_hex(); }

std::string make_nonce() { return support::random_token_hex(32); }

std::string hello_proof(std::string_view token, std::string_view nonce) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()),
       reinterpret_cast<const unsigned char*>(nonce.data()), nonce.size(), digest.data(), &length);
  return support::to_hex(digest.data(), length);
}

bool same_secret(std::string_view a, std::string_view b) {
  // The length test comes first, so CRYPTO_memcmp never reads past the shorter input.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace velmar::mcp::internal
