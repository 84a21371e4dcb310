#pragma once
// A call's long text arguments (a CSV, a signals file, a program's source) read apart from the rest
// of its text: each long string value of a top-level key is decoded by copying its unescaped runs
// whole, and left in the rest as "", so that the JSON reader only takes the small remainder apart.
//   auto split = split_long_texts(R"({"csv":"time,open\n...","spec":{...}})");
//   // split->rest == R"({"csv":"","spec":{...}})", split->texts == {{"csv", "time,open\n..."}}
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmar::app {

// Strings shorter than this (in the call's text) stay with the rest.
inline constexpr std::size_t kLongTextBytes = 4096;

struct LongTexts {
  std::string rest;
  // The key and decoded value of each long text, in the order of the text.
  std::vector<std::pair<std::string, std::string>> texts;
};

// The split of `text`, or nullopt when it holds no long text or when the text is not the simple
// case it covers (a key written with an escape or used twice at the top, a long text with a \u
// escape, a control character or bytes that are not UTF-8): such text is left to the JSON reader,
// which gives its value or its refusal. When the rest reads as a JSON object, the value of the text
// is that object with each long text set under its key.
// A long text of a mebibyte or more is decoded in pieces at once.
[[nodiscard]] std::optional<LongTexts> split_long_texts(std::string_view text);
// split_long_texts with each long text decoded in `pieces` pieces (0: as split_long_texts picks by
// its size): the same split for every count.
[[nodiscard]] std::optional<LongTexts> split_long_texts_in_pieces(std::string_view text, std::size_t pieces);

}  // namespace velmar::app
