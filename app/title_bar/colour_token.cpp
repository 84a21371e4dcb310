#include "app/title_bar/colour_token.hpp"

#include <string>

namespace velmar::app {
namespace {

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<std::uint8_t> hex_byte(std::string_view two) {
  auto high = hex_digit(two[0]);
  auto low = hex_digit(two[1]);
  if (!high || !low) return std::nullopt;
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

}  // namespace

std::optional<Rgb> read_colour_token(std::string_view stylesheet, std::string_view name) {
  std::string key = std::string(name) + ": #";
  auto at = stylesheet.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  auto start = at + key.size();
  auto end = stylesheet.find(';', start);
  if (end == std::string_view::npos || end - start != 6) return std::nullopt;
  std::string_view digits = stylesheet.substr(start, 6);
  auto r = hex_byte(digits.substr(0, 2));
  auto g = hex_byte(digits.substr(2, 2));
  auto b = hex_byte(digits.substr(4, 2));
  if (!r || !g || !b) return std::nullopt;
  return Rgb{*r, *g, *b};
}

}  // namespace velmar::app
