/*
 * Fills buffers with random bytes from the kernel and turns them into hex tokens and version 4
 * UUID texts; the RandomSource methods do the same with bytes from fill.
 */
#include "support/random.hpp"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <sys/random.h>

#include "support/digest.hpp"

namespace velmar::support {

void random_bytes(std::span<std::uint8_t> out) {
  std::size_t have = 0;
  // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped.
  while (have < out.size()) {
    ssize_t n = ::getrandom(out.data() + have, out.size() - have, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Ending the process means no caller goes on with a partly filled buffer.
      std::abort();
    }
    have += static_cast<std::size_t>(n);
  }
}

std::string random_token_hex(std::size_t n) {
  std::vector<std::uint8_t> b(n);
  random_bytes(b);
  return to_hex(b.data(), b.size());
}

std::string uuid_v4_from_bytes(std::span<const std::uint8_t, 16> in) {
  std::uint8_t b[16];
  for (int i = 0; i < 16; ++i) b[i] = in[static_cast<std::size_t>(i)];
  // The high half becomes version 4, so 0xFF turns into 0x4F.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  std::string h = to_hex(b, 16);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string uuid_v4() {
  std::uint8_t b[16];
  random_bytes(b);
  return uuid_v4_from_bytes(std::span<const std::uint8_t, 16>(b, 16));
}

bool is_lowercase_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    // Only the shape is checked, not the version or variant digits; uppercase is refused.
    if (hyphen_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string RandomSource::uuid_v4() {
  std::uint8_t b[16];
  fill(b);
  return uuid_v4_from_bytes(std::span<const std::uint8_t, 16>(b, 16));
}

std::string RandomSource::token_hex(std::size_t n) {
  std::vector<std::uint8_t> b(n);
  fill(b);
  return to_hex(b.data(), b.size());
}

}  // namespace velmar::support
