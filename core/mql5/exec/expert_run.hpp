#pragma once
// The run of an Expert Advisor: its globals and inputs, OnInit, a probe tick that watches the
// variables kept between ticks, their classification, then the main tick (and OnTimer when the
// tick trades nothing), which records the trade calls. It never fails.
//   const Mql5Program program = parse_program(source);
//   ExpertRun run = run_expert(program, source, 0.0001);
//   run.trade_calls;  // what the main tick reached, with its conditions
#include <optional>
#include <string_view>

#include "mql5/exec/executor.hpp"
#include "mql5/parser/syntax_tree.hpp"

namespace velmar::mql5 {

[[nodiscard]] ExpertRun run_expert(const Mql5Program& program, std::string_view source, std::optional<double> point);

// The whole run on an executor just built for the program; what it found stays in
// `executor.run`, and the kept tables in `executor.kept`.
void run_handlers(Mql5Executor& executor);

// Each input's default value into the inputs table, and its record into the run.
void evaluate_inputs(Mql5Executor& executor);
// The initialized globals other than the inputs, in file order.
void evaluate_globals(Mql5Executor& executor);

// Takes the probe tick's kept assignments out of the executor: each counter of the day's
// entries, set back on one clock, reads as that count in the main tick and is listed in the run.
void note_day_entry_counters(Mql5Executor& executor);

}  // namespace velmar::mql5
