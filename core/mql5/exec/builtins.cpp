/*
 * Answers a call of a built-in function by its name. call_builtin first looks up how the name is
 * handled, then evaluates the arguments that handling asks for, and last produces the answer. A
 * name is looked for in an index of rows gathered from the built-in families, then among the
 * indicator functions, and is finally judged by prefix rules. Indicator calls also leave a record
 * in the executor's run, and so do those written in the older MQL4 form.
 */
#include "mql5/exec/builtins.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <map>
#include <string>
#include <variant>

#include "mql5/exec/argument_readers.hpp"
#include "mql5/exec/builtin_arguments.hpp"
#include "mql5/exec/builtin_series.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/internal/builtin_rows.hpp"
#include "mql5/exec/trade_calls.hpp"
#include "mql5/value/internal/saturating.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using internal::BuiltinCall;
using internal::BuiltinRow;
using internal::FixedBuiltin;

constexpr std::string_view run_time_indicator = "an indicator chosen at run time";
constexpr std::string_view mql4_form = " written in the MQL4 form";
constexpr std::string_view chart_object = "a chart object";

using Row = std::variant<const BuiltinRow*, const FixedBuiltin*>;

// Both a known handle and a numeric buffer index are needed. Otherwise the source is unknown, with
// the handle's own obstacle as the reason if it has one and the run-time text if not, even when it
// is the index that is missing.
ArrayCopy::Source buffer_source(const V& handle, const V& buffer) {
  const auto* h = handle.as<V::IndicatorHandle>();
  const auto* b = buffer.as<V::Number>();
  if (h != nullptr && b != nullptr) return ArrayCopy::IndicatorBuffer{h->call, internal::to_whole(b->value)};
  return ArrayCopy::Unknown{value_obstacle(handle).value_or(UnknownReasons(ReasonKind::untraced, run_time_indicator))};
}

// CopyBuffer(handle, buffer, start, count, array).
V copy_buffer(const BuiltinCall& call, const std::vector<V>& values) {
  // The array is the fifth argument and is passed as an expression, because it is written to and
  // not read. With fewer arguments the destination is null.
  const Mql5Expr* destination = call.args.size() > 4 ? &call.args[4] : nullptr;
  copy_into_array(call.executor, buffer_source(arg_value(values, 0), arg_value(values, 1)), destination,
                  arg_value(values, 2), arg_value(values, 3));
  return V::unknown(ReasonKind::bookkeeping, internal::values_copied);
}

// The mask stops at four arguments so that the destination array is not evaluated.
constexpr std::array<BuiltinRow, 1> own_builtins = {{{"CopyBuffer", internal::first_arguments(4), copy_buffer}}};

// Every exact name of every family, built once.
class BuiltinIndex {
 public:
  BuiltinIndex() {
    add(std::span<const BuiltinRow>(own_builtins));
    for (const auto table : {internal::series_builtins(), internal::time_builtins(), internal::symbol_builtins(),
                             internal::math_builtins(), internal::trade_builtins()}) {
      add(table);
    }
    add(internal::fixed_builtins());
  }

  [[nodiscard]] const Row* find(std::string_view name) const {
    const auto found = rows_.find(name);
    return found != rows_.end() ? &found->second : nullptr;
  }

 private:
  template <class T>
  void add(std::span<const T> table) {
    for (const T& row : table) {
      // The map keeps views of the names and pointers to the rows, so the tables must outlive the
      // index. A name in two rows trips the assertion; where assertions are compiled out, the row
      // added first stays.
      [[maybe_unused]] const bool added = rows_.try_emplace(row.name, &row).second;
      assert(added && "a built-in name in two rows");
    }
  }

  std::map<std::string_view, Row, std::less<>> rows_;
};

const BuiltinIndex& builtin_index() {
  // Built on the first call and kept for the rest of the program, so the row pointers handed out
  // in a Dispatch stay valid.
  static const BuiltinIndex index;
  return index;
}

// The helpers below stay out of line: call_builtin sits on the recursion of nested calls, and
// their locals would make its every frame as large as theirs.

// What a name no row holds yields, by the first prefix rule that applies.
[[gnu::noinline]] V unmatched_name(std::string_view name) {
  // The order matters, as the first rule that fits decides. A name that needs another answer than
  // its prefix gives must have a row, since rows are looked up before this is reached.
  if (is_trade_state_function(name)) return V::unknown(ReasonKind::open_positions, "");
  if (name.starts_with("String") || name.ends_with("ToString") || name == "CharArrayToString") {
    return V::unknown(ReasonKind::text_or_constant, internal::text_reason);
  }
  if (name.starts_with("Object") || name.starts_with("Chart")) return V::unknown(ReasonKind::bookkeeping, chart_object);
  return V::unknown(ReasonKind::unknown_function, std::string(name) + "()");
}

// An indicator function of the table (or iCustom when `row` is null) makes a handle, unless it is
// written in the MQL4 form, with the shift after the MQL5 arguments.
[[gnu::noinline]] V indicator_handle(const BuiltinCall& call, const IndicatorFunction* row,
                                     const std::vector<V>& values) {
  ExpertRun& run = call.executor.run;
  // The check for more than two values keeps the unsigned subtraction from wrapping. iRSI takes 2
  // arguments after symbol and timeframe, so four values make a handle, while a fifth leaves 3 and
  // marks the MQL4 form. iCustom has no row and skips this test.
  if (row != nullptr && values.size() > 2 && values.size() - 2 > row->arguments) {
    // A call run several times is recorded once, by its span.
    if (std::ranges::none_of(run.old_form_calls, [&](const NamedSpan& c) { return c.span == call.span; })) {
      run.old_form_calls.push_back(NamedSpan{std::string(call.name), call.span});
    }
    return V::unknown(ReasonKind::untraced, std::string(call.name) + std::string(mql4_form));
  }
  IndicatorCall made;
  made.name = std::string(call.name);
  if (values.size() > 2) made.arguments.assign(values.begin() + 2, values.end());
  // Symbol and timeframe are set only if they were passed; otherwise the defaults of IndicatorCall
  // stay.
  if (values.size() >= 2) made.timeframe = timeframe_arg(values[1]);
  if (!values.empty()) made.symbol = symbol_arg(values[0]);
  made.span_start = call.span.start;
  made.span_end = call.span.end;
  const Shared<IndicatorCall> shared(std::move(made));
  // The run keeps one entry for each place in the source. When the same call runs again, perhaps
  // with other argument values, its newest form replaces the entry, while handles returned earlier
  // still share the older one.
  const auto same_site = std::ranges::find_if(run.indicator_calls, [&](const Shared<IndicatorCall>& c) {
    return c->span_start == call.span.start && c->span_end == call.span.end;
  });
  if (same_site != run.indicator_calls.end()) {
    *same_site = shared;
  } else {
    run.indicator_calls.push_back(shared);
  }
  return V::IndicatorHandle{shared};
}

// How a name is answered: by its row, as an indicator function (`function` null for iCustom), or
// by the prefix rules.
struct Dispatch {
  // When `row` is set it decides alone, and the two indicator members keep their defaults.
  const Row* row = nullptr;
  bool indicator = false;
  const IndicatorFunction* function = nullptr;
  internal::ArgMask evaluated = internal::every_argument;
};

[[gnu::noinline]] Dispatch dispatch_of(std::string_view name) {
  if (const Row* row = builtin_index().find(name)) {
    const auto* r = std::get_if<const BuiltinRow*>(row);
    // A fixed row has no mask of its own, so all its arguments are evaluated, although its answer
    // doesn't depend on them.
    return Dispatch{row, false, nullptr, r != nullptr ? (*r)->evaluated : internal::every_argument};
  }
  return Dispatch{nullptr, makes_indicator_handle(name), find_indicator_function(name), internal::every_argument};
}

[[gnu::noinline]] V answer(const BuiltinCall& call, const Dispatch& dispatch, const std::vector<V>& values) {
  if (dispatch.indicator) return indicator_handle(call, dispatch.function, values);
  if (dispatch.row == nullptr) return unmatched_name(call.name);
  if (const auto* r = std::get_if<const BuiltinRow*>(dispatch.row)) return (*r)->answer(call, values);
  const internal::FixedResult& fixed = std::get<const FixedBuiltin*>(*dispatch.row)->result;
  // A result marked no_value gives a default-constructed value, the others an unknown with the
  // row's reason.
  return fixed.no_value ? V() : V::unknown(fixed.kind, fixed.text);
}

}  // namespace

std::vector<SymbolicValue> internal::eval_args(Mql5Executor& executor, const std::vector<Mql5Expr>& args,
                                               ArgMask evaluated) {
  // The result has one entry for each argument, so positions match the call. Skipped arguments
  // keep a default value.
  std::vector<V> values(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // every_argument is compared as a whole, so it also covers positions past 63. For other masks
    // the limit of 64 keeps the shift in range.
    const bool read = evaluated == every_argument || (i < 64 && (evaluated >> i & 1) != 0);
    if (read) values[i] = eval_expr(executor, args[i]);
  }
  return values;
}

const IndicatorFunction* find_indicator_function(std::string_view name) {
  const auto* found = std::ranges::find(INDICATOR_FUNCTIONS, name, &IndicatorFunction::name);
  return found != INDICATOR_FUNCTIONS.end() ? found : nullptr;
}

bool makes_indicator_handle(std::string_view name) {
  return name == custom_indicator || find_indicator_function(name) != nullptr;
}

std::vector<std::int64_t> matching_handles(
    const std::vector<std::pair<Shared<IndicatorCall>, std::int64_t>>& handles, const IndicatorCall& call) {
  std::vector<std::int64_t> positions;
  for (const auto& [handle, position] : handles) {
    // Several handles may match and each adds its position. With no match the list is empty.
    if (indicator_handle_eq(*handle, call)) positions.push_back(position);
  }
  return positions;
}

SymbolicValue call_builtin(Mql5Executor& executor, std::string_view name, const std::vector<Mql5Expr>& args,
                           ByteSpan span) {
  const BuiltinCall call{executor, name, args, span};
  const Dispatch dispatch = dispatch_of(name);
  // The arguments are evaluated left to right before the answer is produced, so a nested call has
  // finished its writes by then.
  return answer(call, dispatch, internal::eval_args(executor, args, dispatch.evaluated));
}

}  // namespace velmar::mql5
