/*
 * Mixes the caller's id and the two ends of the call's span into one 64-bit id. The state is local
 * to each call, so equal inputs give equal ids, and the order of the words matters.
 */
#include "mql5/exec/call_path.hpp"

#include <array>
#include <bit>

namespace velmar::mql5 {
namespace {

struct SipState {
  // "somepseudorandomlygeneratedbytes" xor'ed with zero keys.
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void compress(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

}  // namespace

std::uint64_t call_path_id(std::uint64_t caller, ByteSpan call) {
  // Three words of eight bytes each; shifted by 56, 24 becomes 0x18 in the top byte.
  constexpr std::uint64_t message_bytes = 24;
  SipState s;
  for (const std::uint64_t word : std::array<std::uint64_t, 3>{caller, call.start, call.end}) s.compress(word);
  s.compress(message_bytes << 56);  // the last block: no bytes left over, the length in the top byte
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace velmar::mql5
