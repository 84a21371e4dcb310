#pragma once
// A program read and set up for the executor's tests: inputs and globals evaluated in file
// order, handlers called by name.
//   Program p("double x;\nvoid OnTick() { x = Close[1]; }");
//   p.call("OnTick");
//   p.global("x");  // the close one candle back
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "mql5/exec/call_path.hpp"
#include "mql5/exec/calls.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/expert_run.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/source_text.hpp"
#include "mql5/exec/variables.hpp"
#include "mql5/parser/program_parser.hpp"
#include "mql5/value/testing/value_fixture.hpp"

namespace velmar::mql5::testing {

class Program {
 public:
  explicit Program(std::string text, std::optional<double> point = std::nullopt)
      : source(std::move(text)), program(parse_program(source)), executor(program, source, point) {
    EXPECT_TRUE(program.skipped.empty()) << "the test program has code the reader skipped";
    evaluate_inputs(executor);
    evaluate_globals(executor);
  }

  V call(std::string_view name) {
    const Mql5Function* f = executor.functions.at(std::string(name));
    return call_function(executor, *f, {}, std::nullopt, f->span);
  }
  [[nodiscard]] V global(std::string_view name) const {
    return read_variable(executor, executor.state, Place::global(name));
  }
  // The span of the first occurrence of `code` after `after`, as a condition built in a call of
  // `function` from the globals frame sees it.
  [[nodiscard]] CondSpan span_in(std::string_view function, std::string_view code, std::string_view after = "") const {
    const auto start = static_cast<std::int64_t>(source.find(code, source.find(after)));
    EXPECT_GE(start, 0) << code;
    const Mql5Function* f = executor.functions.at(std::string(function));
    return CondSpan{start, start + static_cast<std::int64_t>(code.size()), call_path_id(0, f->span)};
  }
  // That comparison, as the code makes it in `function`.
  [[nodiscard]] C compared(std::string_view function, std::string_view code, ComparisonOp op, const V& left,
                           const V& right, std::string_view after = "") const {
    return C::Compare{left, right, span_in(function, code, after), op};
  }

  const std::string source;
  const Mql5Program program;
  Mql5Executor executor;
};

}  // namespace velmar::mql5::testing
