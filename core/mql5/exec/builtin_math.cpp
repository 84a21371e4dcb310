// Arithmetic built-ins as calculations, the text functions that give numbers, and ZeroMemory.
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "mql5/exec/builtin_arguments.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/internal/builtin_rows.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/value/value_algebra.hpp"
#include "support/text.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using internal::BuiltinCall;

// One row for each spelling a program can use. The flag decides whether math_call hands the values
// to unary_math or builds a two-operand value.
struct MathFunction {
  std::string_view name;
  CalcOp op;
  bool one_operand;
};
// The C-style and Math-prefixed spellings share one operation, so fmax(a, b) and MathMax(a, b)
// give the same value. The size written here also sizes the table of rows below.
constexpr std::array<MathFunction, 18> math_functions = {{
    {"pow", "pow", false},     {"MathPow", "pow", false},     {"fmax", "max", false},   {"MathMax", "max", false},
    {"fmin", "min", false},    {"MathMin", "min", false},     {"fmod", "%", false},     {"MathMod", "%", false},
    {"fabs", "abs", true},     {"MathAbs", "abs", true},      {"ceil", "ceil", true},   {"MathCeil", "ceil", true},
    {"floor", "floor", true},  {"MathFloor", "floor", true},  {"round", "round", true}, {"MathRound", "round", true},
    {"sqrt", "sqrt", true},    {"MathSqrt", "sqrt", true},
}};

V math_call(const BuiltinCall& call, const std::vector<V>& values) {
  // The result of the search is used without a check for the end, so this handler may be
  // registered only under names in math_functions, as the loop over that table does.
  const MathFunction& f = *std::ranges::find(math_functions, call.name, &MathFunction::name);
  if (f.one_operand) return unary_math(f.op.text(), values);
  // A missing operand reaches the operation as an unset value instead of stopping the call.
  return binary_value(f.op, arg_value(values, 0), arg_value(values, 1));
}

// The digits are not applied: the value itself is what the strategy compares.
V normalize_double(const BuiltinCall&, const std::vector<V>& values) { return arg_value(values, 0); }

V unknown_text() { return V::unknown(ReasonKind::text_or_constant, internal::text_reason); }

V string_length(const BuiltinCall&, const std::vector<V>& values) {
  const V text = arg_value(values, 0);
  const auto* t = text.as<V::Text>();
  // A value that is no text gives the unknown, even a number: StringLen(5) is not 1.
  if (t == nullptr) return unknown_text();
  // Counts Unicode scalars, not bytes: "café" in UTF-8 has five bytes and gives 4.
  return V::number(static_cast<double>(support::count_scalars(*t->text)));
}

// A decimal number with an optional sign and exponent, white space around it allowed.
std::optional<double> read_decimal(std::string_view text) {
  std::string_view digits = support::trim_white_space(text);
  // std::from_chars takes a leading minus but no plus, so the plus is removed by hand. Without the
  // second check "+-1" would then read as -1.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return std::nullopt;
  }
  double value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // Both tests are needed. The error covers text with no number at its start, such as "" or "abc",
  // and values out of range; the end test refuses a partly read text, as "0x10" stops at the x
  // after reading 0.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// StringToDouble and StringToInteger: the number the text holds, fraction included.
V string_to_number(const BuiltinCall&, const std::vector<V>& values) {
  const V text = arg_value(values, 0);
  const auto* t = text.as<V::Text>();
  const std::optional<double> number = t != nullptr ? read_decimal(*t->text) : std::nullopt;
  return number ? V::number(*number) : unknown_text();
}

// ZeroMemory(variable): the whole variable reads 0, each field and element with it.
V zero_memory(const BuiltinCall& call, const std::vector<V>&) {
  if (call.args.empty()) return V();
  if (const std::optional<Place> place = resolve_place(call.executor, call.args.front())) {
    // Writes to the variable as a whole, so a field set earlier reads 0 afterwards, while a field
    // assigned later keeps its new value.
    write_place(call.executor, *place, V::number(0));
  }
  return V();
}

using internal::every_argument;

// The 5 counts the rows added by hand after the loop. Filling runs at compile time, so one row too
// many fails to compile, but a size too large leaves empty rows at the end.
constexpr auto rows = [] {
  std::array<internal::BuiltinRow, math_functions.size() + 5> rows{};
  std::size_t i = 0;
  for (const MathFunction& f : math_functions) rows[i++] = {f.name, every_argument, math_call};
  rows[i++] = {"NormalizeDouble", every_argument, normalize_double};
  rows[i++] = {"StringLen", every_argument, string_length};
  rows[i++] = {"StringToDouble", every_argument, string_to_number};
  rows[i++] = {"StringToInteger", every_argument, string_to_number};
  // The mask is 0 because the argument is a destination: zero_memory resolves it from call.args
  // and ignores the values.
  rows[i++] = {"ZeroMemory", 0, zero_memory};
  return rows;
}();

}  // namespace

std::span<const internal::BuiltinRow> internal::math_builtins() { return rows; }

}  // namespace velmar::mql5
