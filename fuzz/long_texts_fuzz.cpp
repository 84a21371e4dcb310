// A call's long texts read apart from the rest of its text, against the strict reader: the first
// byte picks a count of pieces, and each ~ of the rest stands for enough bytes to make its string
// long. The call reads exactly where the strict reader reads it, with its value, a split leaves a
// rest that is shorter than the text, and the long texts decoded in that many pieces split as
// decoded in one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/dispatch/args.hpp"
#include "app/dispatch/long_texts.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pieces = 1 + data[0] % 16;
  std::string text;
  for (char c : fuzz::text_of(data + 1, size - 1)) {
    if (c == '~') text.append(app::kLongTextBytes, 'x');
    else text.push_back(c);
  }
  const auto split = app::split_long_texts_in_pieces(text, 1);
  fuzz::require(!split || split->rest.size() < text.size(), "a split rest is shorter than the text");
  const auto in_pieces = app::split_long_texts_in_pieces(text, pieces);
  fuzz::require(in_pieces.has_value() == split.has_value(), "split in pieces where split in one");
  fuzz::require(!split || (in_pieces->rest == split->rest && in_pieces->texts == split->texts),
                "decoded in pieces as in one");
  const app::CallArguments args = app::read_call_arguments(text);
  const auto strict = support::parse_json(text);
  fuzz::require(args.unreadable.empty() == strict.has_value(), "readable exactly where the strict reader reads it");
  fuzz::require(!strict || args.value == *strict, "the strict reader's value");
  return 0;
}
