#pragma once
// The MQL5 preprocessor: settles conditional compilation line by line and records the object-like
// #define values. The text it gives has the source's byte length: directive lines, lines of an
// inactive branch and lines of an undecided branch become spaces (CR and LF kept), so every offset
// into it is an offset into the source. It never fails and never opens a file.
//   PreprocessedSource pre = preprocess("#define LEVEL 30\n#if __MQL5__\nx();\n#endif\n");
//   // pre.defines: LEVEL with the span of " 30"; pre.undecided: the span of "x();"
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mql5/byte_span.hpp"

namespace velmar::mql5 {

struct PreprocessorDefine {
  std::string name;
  ByteSpan value;  // the value text in the source, its leading white space included
};

struct PreprocessedSource {
  std::vector<PreprocessorDefine> defines;  // in the order of their lines; a name may repeat
  std::string text;                         // same byte length as the source
  std::vector<ByteSpan> undecided;          // in source order, not overlapping
};

enum class CondState : std::uint8_t { Inactive = 0, Active = 1, Undecided = 2 };

[[nodiscard]] PreprocessedSource preprocess(std::string_view source);

// The state of a #if or #elif condition: decimal integers, defined(NAME) and "!" of those are
// decided; anything else (bare names, comparisons, "&&", "||") is Undecided.
[[nodiscard]] CondState eval_if_condition(std::string_view condition,
                                          const std::set<std::string, std::less<>>& defined_names);

}  // namespace velmar::mql5
