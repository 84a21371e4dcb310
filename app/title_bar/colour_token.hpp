#pragma once
// Reading a colour token from the shared token stylesheet: the first "NAME: #" and the text up
// to the next ";", which must be exactly six hexadecimal digits (either case).
//   read_colour_token("--titlebar-bg: #0d3439;", "--titlebar-bg")  // Rgb{13, 52, 57}
//   read_colour_token("--titlebar-bg:#0d3439;", "--titlebar-bg")   // nullopt
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmar::app {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour as a Windows COLORREF: 0x00BBGGRR.
[[nodiscard]] constexpr std::uint32_t colorref(Rgb c) {
  return std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16);
}

// Only the first occurrence of the name is read; a later one never counts.
[[nodiscard]] std::optional<Rgb> read_colour_token(std::string_view stylesheet, std::string_view name);

}  // namespace velmar::app
