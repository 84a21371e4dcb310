#pragma once
// Quoting the program's code: the text of a span with white space folded, and line numbers.
//   span_text("x  +\n 1", 0, 7);  // "x + 1"
//   line_of("a\nb\nc", 4);        // 3
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::mql5 {

// The slice with every run of white space shown as one blank and the ends trimmed; empty when
// the end lies before the start or either offset is outside the text or inside a character.
[[nodiscard]] std::string span_text(std::string_view text, std::uint64_t start, std::uint64_t end);

// 1 + the line feeds before the offset.
[[nodiscard]] std::uint64_t line_of(std::string_view text, std::uint64_t offset);

}  // namespace velmar::mql5
