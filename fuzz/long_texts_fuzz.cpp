// A call's long texts read apart from the rest of its text, against the strict reader: each ~ of the
// input stands for enough bytes to make its string long. The call reads exactly where the strict
// reader reads it, with its value, and a split leaves a rest that is shorter than the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/dispatch/args.hpp"
#include "app/dispatch/long_texts.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (char c : fuzz::text_of(data, size)) {
    if (c == '~') text.append(app::kLongTextBytes, 'x');
    else text.push_back(c);
  }
  const auto split = app::split_long_texts(text);
  fuzz::require(!split || split->rest.size() < text.size(), "a split rest is shorter than the text");
  const app::CallArguments args = app::read_call_arguments(text);
  const auto strict = support::parse_json(text);
  fuzz::require(args.unreadable.empty() == strict.has_value(), "readable exactly where the strict reader reads it");
  fuzz::require(!strict || args.value == *strict, "the strict reader's value");
  return 0;
}
