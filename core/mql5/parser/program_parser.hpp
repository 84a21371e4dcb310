#pragma once
// The entry of the MQL5 reader: one file's text becomes its syntax tree. It never fails and never
// opens a file: what cannot be read is listed in `skipped`, code behind a condition the reader
// cannot decide in `undecided`, and #include and #import are never resolved.
//   const Mql5Program program = parse_program("input int Period = 14;\nvoid OnTick() { }\n");
//   // program.globals[0].is_input, program.functions[0].name == "OnTick"
#include <string_view>

#include "mql5/parser/syntax_tree.hpp"

namespace velmar::mql5 {

// Preprocesses, tokenizes and parses `source` (UTF-8), in time linear in its length.
[[nodiscard]] Mql5Program parse_program(std::string_view source);

}  // namespace velmar::mql5
