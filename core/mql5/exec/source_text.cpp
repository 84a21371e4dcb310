/*
 * Cuts quotes out of program text by byte offsets, checking both ends first and folding white
 * space in one pass, and counts line feeds to number lines.
 */
#include "mql5/exec/source_text.hpp"

#include <algorithm>

#include "support/text.hpp"

namespace velmar::mql5 {
namespace {

// A UTF-8 byte of the form 10xxxxxx continues a character, so an offset there would split it.
bool on_boundary(std::string_view text, std::uint64_t offset) {
  if (offset > text.size()) return false;
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

std::string span_text(std::string_view text, std::uint64_t start, std::uint64_t end) {
  if (end < start || !on_boundary(text, start) || !on_boundary(text, end)) return {};
  const std::string_view slice = text.substr(start, end - start);
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < slice.size();) {
    const std::size_t at = i;
    if (support::is_white_space(support::decode_utf8_at(slice, i))) {
      blank = true;
      continue;
    }
    // The blank is written only once another character follows, so none is left at either end.
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out.append(slice.substr(at, i - at));
  }
  return out;
}

std::uint64_t line_of(std::string_view text, std::uint64_t offset) {
  const std::string_view before = text.substr(0, std::min<std::uint64_t>(offset, text.size()));
  return 1 + static_cast<std::uint64_t>(std::ranges::count(before, '\n'));
}

}  // namespace velmar::mql5
