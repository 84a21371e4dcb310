#pragma once
// The symbolic executor's whole state: the call frames and globals, the tables built from the
// program, what the run has found so far, the statement budget and the flags that steer what
// is recorded. One executor serves one run on one thread.
//   Mql5Executor executor(program, source, std::nullopt);  // tables built, the globals frame pushed
//   SymbolicValue v = call_function(executor, *executor.functions.at("OnTick"), {}, std::nullopt,
//                                   executor.functions.at("OnTick")->span);
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mql5/byte_span.hpp"
#include "mql5/exec/exec_state.hpp"
#include "mql5/exec/kept_tables.hpp"
#include "mql5/exec/trade_calls.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

inline constexpr std::uint64_t statement_budget = 300'000;
inline constexpr std::size_t max_frames = 41;  // the globals frame counted
inline constexpr std::size_t max_active_calls_of_one_function = 2;
// Statements and expressions under way at once, over all active calls: past this an expression
// is unknown and a statement stops, so no program runs the thread off its stack.
inline constexpr std::uint32_t max_nesting = 2'000;

// An input: its name, its initializer as written (white space runs shown as one blank) and the
// code it was read from (the declaration, or the condition it decided).
struct InputRecord {
  std::string name;
  std::string value;
  ByteSpan span;
};

struct NamedSpan {
  std::string name;
  ByteSpan span;
};

// What one run of an Expert Advisor hands to the translation.
struct ExpertRun {
  std::vector<TradeCall> trade_calls;
  std::vector<ByteSpan> point_places;  // one per place that reads the point size or the digits
  std::vector<std::string> rebuilt_kept;
  std::vector<NamedSpan> day_entry_counters;
  std::vector<Shared<IndicatorCall>> indicator_calls;  // one per call site
  std::vector<InputRecord> decided_inputs;             // one per input, the first condition it decided
  std::vector<InputRecord> inputs;
  std::vector<NamedSpan> old_form_calls;                   // indicator calls in the MQL4 form
  std::map<std::string, ByteSpan, std::less<>> kept_places;  // first assignment of each kept global
  bool has_on_tick = false;
  bool has_on_calculate = false;
  bool has_on_start = false;
  bool timer_traded = false;
  bool steps_ran_out = false;
};

class Mql5Executor {
 public:
  // The program's tables, an empty state with the globals frame, the full budget, every flag off.
  Mql5Executor(const Mql5Program& program, std::string_view source, std::optional<double> point_size);
  Mql5Executor(const Mql5Executor&) = delete;
  Mql5Executor& operator=(const Mql5Executor&) = delete;

  const Mql5Program& program;
  std::string_view source;  // offsets of the program's spans are offsets here
  std::optional<double> point_size;

  ExecState state;
  std::vector<std::vector<ReturnPath>> return_paths;  // one list per active call
  ExpertRun run;

  std::map<std::string, const Mql5Function*, std::less<>> functions;  // free functions; the first of a name
  std::map<std::pair<std::string, std::string>, const Mql5Function*> methods;  // (class, name)
  std::map<std::string, SymbolicValue, std::less<>> inputs;           // each input's default value
  std::map<std::string, const Mql5Expr*, std::less<>> defines;        // the named values; the last of a name
  NameSet enum_constants;
  std::map<std::string, std::string, std::less<>> global_types;  // globals and inputs
  // Variables that hold an indicator handle: the call, or none when they hold more than one.
  std::map<std::string, std::optional<Shared<IndicatorCall>>, std::less<>> handle_variables;
  KeptTables kept;

  std::uint64_t budget = statement_budget;
  std::uint32_t nesting = 0;  // statements and expressions under way
  bool recording = false;      // trade calls and decided inputs are recorded
  bool discovery = false;      // the probe tick: assignments to kept variables are noted
  bool opening_order = false;  // a market buy or sell was met

  // Defines being expanded: met again inside their own expansion, they read as plain names.
  std::vector<std::string_view> expanding_defines;

  [[nodiscard]] Frame& innermost() { return state.frames.back(); }
  [[nodiscard]] const Frame& innermost() const { return state.frames.back(); }
  [[nodiscard]] std::size_t innermost_index() const { return state.frames.size() - 1; }
  // The class method of that name, or null.
  [[nodiscard]] const Mql5Function* find_method(std::string_view class_name, std::string_view name) const;
  // A global variable, an input or a define.
  [[nodiscard]] bool is_program_global(std::string_view name) const;
};

}  // namespace velmar::mql5
