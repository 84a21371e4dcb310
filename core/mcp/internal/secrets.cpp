#include "mcp/internal/secrets.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <span>

#include "mcp/internal/text.hpp"
#include "mcp/internal/unique_fd.hpp"

namespace velmar::mcp::internal {
namespace {

support::Result<void> random_bytes(std::span<unsigned char> out) {
  while (!out.empty()) {
    const ssize_t got = ::getrandom(out.data(), out.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return support::fail("random_source", system_text(errno));
    out = out.subspan(static_cast<std::size_t>(got));
  }
  return {};
}

support::Result<std::string> uuid_v4_hex() {
  std::array<unsigned char, 16> bytes{};
  VELMAR_CHECK(random_bytes(bytes));
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return hex_lower(bytes);
}

}  // namespace

support::Result<std::string> make_token() {
  VELMAR_TRY(const std::string first, uuid_v4_hex());
  VELMAR_TRY(const std::string second, uuid_v4_hex());
  return first + second;
}

support::Result<std::string> make_nonce() {
  std::array<unsigned char, 32> bytes{};
  VELMAR_CHECK(random_bytes(bytes));
  return hex_lower(bytes);
}

std::string hello_proof(std::string_view token, std::string_view nonce) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()),
       reinterpret_cast<const unsigned char*>(nonce.data()), nonce.size(), digest.data(), &length);
  return hex_lower(std::span(digest).first(length));
}

bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace velmar::mcp::internal
