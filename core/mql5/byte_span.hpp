#pragma once
// A range of bytes in an MQL5 source text. The preprocessor keeps every offset in place, so a
// span taken on the preprocessed text or its tokens is a span of the source as the user gave it.
#include <cstdint>

namespace velmar::mql5 {

struct ByteSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive

  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

}  // namespace velmar::mql5
