/*
 * Runs a program's handlers in a fixed order on one executor and gathers what they leave. Inputs
 * and initialized globals get their values first, then OnInit runs, then OnTick runs twice: once
 * as a probe on state that is put back afterwards, and once for the record. What the probe
 * assigned to kept variables is classified in between, so the second tick reads rebuilt values.
 * The steps share the executor's tables and flags, so their order matters.
 */
#include "mql5/exec/expert_run.hpp"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "mql5/exec/calls.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/handle_variables.hpp"
#include "mql5/exec/kept_assignments.hpp"
#include "mql5/exec/kept_classification.hpp"
#include "mql5/exec/kept_variables.hpp"
#include "mql5/exec/source_text.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;

const Mql5Function* function_named(const Mql5Executor& executor, std::string_view name) {
  const auto found = executor.functions.find(name);
  return found != executor.functions.end() ? found->second : nullptr;
}

// Runs the handler when the program has it; its value is dropped.
void run_handler(Mql5Executor& executor, std::string_view name) {
  if (const Mql5Function* f = function_named(executor, name)) {
    (void)call_function(executor, *f, {}, std::nullopt, f->span);
  }
}

// Counts as a counter of the day's entries only when it was counted up at least once, has a known
// place, is set in no other way and goes back on the server clock or on UTC. A clock that was not
// recognised, or no reset at all, rules it out.
bool is_day_entry_counter(const KeptAssignment& a) {
  return a.count > 0 && a.first_place && !a.set_otherwise &&
         (a.reset_clock == server_clock || a.reset_clock == utc_clock);
}

std::vector<KeptEndValue> classification_input(const Mql5Executor& executor) {
  std::vector<KeptEndValue> input;
  for (const auto& [name, value] : executor.state.globals) {
    if (keep_for_classification(executor.kept.variables, executor.kept.values, name)) input.emplace_back(name, value);
  }
  return input;
}

// OnTick once on a copy of the run state with the kept assignments noted and no trade call
// recorded; its statements are given back. The kept variables are classified from what it left.
void probe_tick(Mql5Executor& executor) {
  // The flags, the kept tables and the run's lists lie outside ExecState, so this copy does not
  // bring them back.
  ExecState saved = executor.state;
  const std::uint64_t budget = executor.budget;
  executor.discovery = true;
  executor.opening_order = false;
  run_handler(executor, "OnTick");
  executor.discovery = false;
  // Done before the values are gathered, as the filter in classification_input looks at
  // kept.values, where the counters have just been entered.
  note_day_entry_counters(executor);
  // Taken before the state is put back, because the globals the probe left would be lost with it.
  std::vector<KeptEndValue> input = classification_input(executor);
  executor.state = std::move(saved);
  executor.budget = budget;
  classify_kept_variables(executor, std::move(input));
}

std::vector<std::string> rebuilt_names(const Mql5Executor& executor) {
  std::vector<std::string> names = array_names(executor.kept.values);
  std::ranges::sort(names);
  return names;
}

}  // namespace

void evaluate_inputs(Mql5Executor& executor) {
  for (const Mql5Global& g : executor.program.globals) {
    if (!g.is_input) continue;
    const Mql5VarDecl& d = g.decl;
    // An input is stored before the next one is evaluated, so a later initializer can read it. An
    // input without an initializer counts as 0, cast to its type.
    const V value = d.init ? eval_expr(executor, *d.init) : V::number(0);
    executor.inputs.insert_or_assign(d.name, cast_to_type(d.type, value));
    std::string text = d.init ? span_text(executor.source, d.init->span.start, d.init->span.end) : std::string();
    executor.run.inputs.push_back(InputRecord{d.name, std::move(text), d.span});
  }
}

void evaluate_globals(Mql5Executor& executor) {
  for (const Mql5Global& g : executor.program.globals) {
    if (g.is_input || !g.decl.init) continue;
    V value = cast_to_type(g.decl.type, eval_expr(executor, *g.decl.init));
    executor.state.globals.insert_or_assign(g.decl.name, std::move(value));
  }
}

void note_day_entry_counters(Mql5Executor& executor) {
  // The table is emptied as it is read, so the probe's assignments are not there for the main
  // tick.
  auto assignments = std::exchange(executor.kept.assignments, {});
  auto& counters = executor.run.day_entry_counters;
  for (const auto& [name, a] : assignments) {
    if (!is_day_entry_counter(a)) continue;
    executor.kept.values.insert_or_assign(name, SymbolicSeries(SymbolicSeries::EntriesToday{a.reset_clock}));
    counters.push_back(NamedSpan{display_name(name), *a.first_place});
  }
  // Two keys can show the same name, such as alpha and alpha[], so the place in the source decides
  // between them.
  std::ranges::sort(counters, {}, [](const NamedSpan& c) { return std::tie(c.name, c.span.start, c.span.end); });
}

void run_handlers(Mql5Executor& executor) {
  evaluate_inputs(executor);
  executor.kept.variables = find_kept_variables(executor);
  find_handle_variables(executor);
  evaluate_globals(executor);
  ExpertRun& run = executor.run;
  run.has_on_tick = executor.functions.contains("OnTick");
  run.has_on_calculate = executor.functions.contains("OnCalculate");
  run.has_on_start = executor.functions.contains("OnStart");
  run_handler(executor, "OnInit");
  // Values that initializers or OnInit gave to kept variables are dropped before the ticks: a
  // counter that starts at 5 must not read as 5 on a later tick.
  remove_base_names(executor.state.globals, executor.kept.variables);
  if (run.has_on_tick) probe_tick(executor);
  // Switched on after the probe, otherwise a trade that both ticks reach would be listed twice.
  executor.recording = true;
  run.rebuilt_kept = rebuilt_names(executor);
  run_handler(executor, "OnTick");
  if (run.trade_calls.empty() && function_named(executor, "OnTimer") != nullptr) {
    run_handler(executor, "OnTimer");
    run.timer_traded = !run.trade_calls.empty();
  }
  // The probe's statements were given back, so they do not count towards this.
  run.steps_ran_out = executor.budget == 0;
}

ExpertRun run_expert(const Mql5Program& program, std::string_view source, std::optional<double> point) {
  Mql5Executor executor(program, source, point);
  run_handlers(executor);
  return std::move(executor.run);
}

}  // namespace velmar::mql5
