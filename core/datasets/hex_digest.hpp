#pragma once
// Dataset ids and run ids: SHA-256 digests as 64 lowercase hexadecimal digits.
#include <algorithm>
#include <string_view>

namespace velmar::datasets {

[[nodiscard]] inline bool is_hex_digest(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace velmar::datasets
