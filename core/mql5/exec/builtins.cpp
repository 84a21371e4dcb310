#include "mql5/exec/builtins.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <map>
#include <string>
#include <variant>

#include "mql5/exec/argument_readers.hpp"
#include "mql5/exec/builtin_series.hpp"
#include "mql5/exec/calls.hpp"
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
using internal::EarlyBuiltin;
using internal::FixedBuiltin;
using internal::LaterBuiltin;

constexpr std::string_view run_time_indicator = "an indicator chosen at run time";
constexpr std::string_view mql4_form = " written in the MQL4 form";
constexpr std::string_view chart_object = "a chart object";

using Row = std::variant<const EarlyBuiltin*, const LaterBuiltin*, const FixedBuiltin*>;

V copy_buffer(const BuiltinCall& call);

constexpr std::array<EarlyBuiltin, 1> own_early_builtins = {{{"CopyBuffer", copy_buffer}}};

// Every exact name of every family, built once.
class BuiltinIndex {
 public:
  BuiltinIndex() {
    add(std::span<const EarlyBuiltin>(own_early_builtins));
    for (const auto table : {internal::series_early_builtins(), internal::time_early_builtins(),
                             internal::symbol_early_builtins(), internal::math_early_builtins(),
                             internal::trade_early_builtins()}) {
      add(table);
    }
    for (const auto table : {internal::series_later_builtins(), internal::time_later_builtins(),
                             internal::symbol_later_builtins(), internal::math_later_builtins(),
                             internal::trade_later_builtins()}) {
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
      [[maybe_unused]] const bool added = rows_.try_emplace(row.name, &row).second;
      assert(added && "a built-in name in two rows");
    }
  }

  std::map<std::string_view, Row, std::less<>> rows_;
};

const BuiltinIndex& builtin_index() {
  static const BuiltinIndex index;
  return index;
}

// What a name no row holds yields, by the first prefix rule that applies.
V unmatched_name(std::string_view name) {
  if (is_trade_state_function(name)) return V::unknown(ReasonKind::open_positions, "");
  if (name.starts_with("String") || name.ends_with("ToString") || name == "CharArrayToString") {
    return V::unknown(ReasonKind::text_or_constant, internal::text_reason);
  }
  if (name.starts_with("Object") || name.starts_with("Chart")) return V::unknown(ReasonKind::bookkeeping, chart_object);
  return V::unknown(ReasonKind::unknown_function, std::string(name) + "()");
}

V fixed_result(const internal::FixedResult& r) { return r.no_value ? V() : V::unknown(r.kind, r.text); }

// An indicator function of the table (or iCustom when `row` is null) makes a handle, unless it is
// written in the MQL4 form, with the shift after the MQL5 arguments.
V indicator_handle(const BuiltinCall& call, const IndicatorFunction* row) {
  std::vector<V> values;
  for (const Mql5Expr& arg : call.args) values.push_back(eval_expr(call.executor, arg));
  ExpertRun& run = call.executor.run;
  if (row != nullptr && values.size() > 2 && values.size() - 2 > row->arguments) {
    if (std::ranges::none_of(run.old_form_calls, [&](const NamedSpan& c) { return c.span == call.span; })) {
      run.old_form_calls.push_back(NamedSpan{std::string(call.name), call.span});
    }
    return V::unknown(ReasonKind::untraced, std::string(call.name) + std::string(mql4_form));
  }
  IndicatorCall made;
  made.name = std::string(call.name);
  if (values.size() > 2) made.arguments.assign(values.begin() + 2, values.end());
  if (values.size() >= 2) made.timeframe = timeframe_arg(values[1]);
  if (!values.empty()) made.symbol = symbol_arg(values[0]);
  made.span_start = call.span.start;
  made.span_end = call.span.end;
  const Shared<IndicatorCall> shared(std::move(made));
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

ArrayCopy::Source buffer_source(const V& handle, const V& buffer) {
  const auto* h = handle.as<V::IndicatorHandle>();
  const auto* b = buffer.as<V::Number>();
  if (h != nullptr && b != nullptr) return ArrayCopy::IndicatorBuffer{h->call, internal::to_whole(b->value)};
  return ArrayCopy::Unknown{value_obstacle(handle).value_or(UnknownReasons(ReasonKind::untraced, run_time_indicator))};
}

// CopyBuffer(handle, buffer, start, count, array).
V copy_buffer(const BuiltinCall& call) {
  const V handle = internal::eval_arg(call, 0);
  const V buffer = internal::eval_arg(call, 1);
  const V start = internal::eval_arg(call, 2);
  const V count = internal::eval_arg(call, 3);
  const Mql5Expr* destination = call.args.size() > 4 ? &call.args[4] : nullptr;
  copy_into_array(call.executor, buffer_source(handle, buffer), destination, start, count);
  return V::unknown(ReasonKind::bookkeeping, internal::values_copied);
}

}  // namespace

SymbolicValue internal::eval_arg(const BuiltinCall& call, std::size_t i) {
  return value_or_default(call.executor, i < call.args.size() ? &call.args[i] : nullptr, V());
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
    if (indicator_handle_eq(*handle, call)) positions.push_back(position);
  }
  return positions;
}

SymbolicValue call_builtin(Mql5Executor& executor, std::string_view name, const std::vector<Mql5Expr>& args,
                           ByteSpan span) {
  const BuiltinCall call{executor, name, args, span};
  const Row* row = builtin_index().find(name);
  if (row != nullptr) {
    if (const auto* early = std::get_if<const EarlyBuiltin*>(row)) return (*early)->answer(call);
  }
  if (makes_indicator_handle(name)) return indicator_handle(call, find_indicator_function(name));
  std::vector<V> values;
  values.reserve(args.size());
  for (const Mql5Expr& arg : args) values.push_back(eval_expr(executor, arg));
  if (row == nullptr) return unmatched_name(name);
  if (const auto* later = std::get_if<const LaterBuiltin*>(row)) return (*later)->answer(call, values);
  return fixed_result(std::get<const FixedBuiltin*>(*row)->result);
}

}  // namespace velmar::mql5
