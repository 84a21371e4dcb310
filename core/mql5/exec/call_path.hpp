#pragma once
// The id of a chain of call sites: a frame's id is a hash of its caller's id and the span of
// the call, so one comparison reached through two call chains gives two conditions.
//   std::uint64_t id = call_path_id(0, ByteSpan{120, 131});
#include <cstdint>

#include "mql5/byte_span.hpp"

namespace velmar::mql5 {

// SipHash-1-3 with both keys zero over the caller's id, the call's start and its end, each a
// little-endian 64-bit word.
[[nodiscard]] std::uint64_t call_path_id(std::uint64_t caller, ByteSpan call);

}  // namespace velmar::mql5
