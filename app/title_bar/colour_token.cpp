/*
 * Finds a token by plain text search, without parsing the CSS.
 */
#include "app/title_bar/colour_token.hpp"

#include <string>

#include "support/digest.hpp"

namespace velmar::app {

std::optional<Rgb> read_colour_token(std::string_view stylesheet, std::string_view name) {
  std::string key = std::string(name) + ": #";
  auto at = stylesheet.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  auto start = at + key.size();
  auto end = stylesheet.find(';', start);
  // For "--titlebar-bg: #0d3439;" start is 16 and end 22. Six digits give the three bytes indexed
  // below; #0d3 and #0d3439ff stop here.
  if (end == std::string_view::npos || end - start != 6) return std::nullopt;
  auto bytes = support::decode_hex(stylesheet.substr(start, 6));
  if (!bytes) return std::nullopt;
  return Rgb{(*bytes)[0], (*bytes)[1], (*bytes)[2]};
}

}  // namespace velmar::app
