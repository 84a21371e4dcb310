/*
 * Draws the token from libsodium's generator and checks candidates against it.
 */
#include "app/host/loopback/page_token.hpp"

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace velmar::app {

PageToken PageToken::generate() {
  if (sodium_init() < 0) std::abort();  // no random source at all: nothing safe to hand out
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // sodium_bin2hex writes 64 digits and a NUL, hence 65 characters; with the NUL left in, no
  // 64-digit candidate would match.
  std::string hex(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.pop_back();
  return PageToken(std::move(hex));
}

bool PageToken::matches(std::string_view candidate) const {
  // sodium_memcmp reads text_.size() bytes from both sides, so the lengths must agree first.
  return candidate.size() == text_.size() && sodium_memcmp(candidate.data(), text_.data(), text_.size()) == 0;
}

}  // namespace velmar::app
