#pragma once
// The rows of a table of texts grouped by their first byte, in table order, built at compile time:
// a lookup compares only the few rows that can match.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmar::mql5 {

// Width: the most rows that share a first byte (a larger group does not compile).
template <std::size_t Width>
struct FirstByteIndex {
  std::array<std::array<std::uint8_t, Width>, 256> rows{};
  std::array<std::uint8_t, 256> count{};

  template <std::size_t N>
  constexpr explicit FirstByteIndex(const std::array<std::string_view, N>& table) {
    for (std::size_t row = 0; row < N; ++row) {
      const auto first = static_cast<unsigned char>(table[row][0]);
      rows[first][count[first]++] = static_cast<std::uint8_t>(row);
    }
  }
};

}  // namespace velmar::mql5
