/*
 * Works out what a variable reads as, and which type it was declared with, without changing any
 * state. A read tries the exact entry in the place's table, then the nearest stored container.
 * Only a global goes on to the handle, input, constant, kept and declared type tables. The type
 * lookup follows the same expression shapes as the resolving of places, but through the
 * declarations.
 */
#include "mql5/exec/variables.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "mql5/exec/executor.hpp"
#include "mql5/exec/kept_assignments.hpp"
#include "mql5/value/value_equality.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;

// A datetime counts as an integer, so it reads 0 when unset; color is not in the list and reads as
// unknown.
constexpr std::array<std::string_view, 9> integer_types = {"int",   "uint",   "long", "ulong",   "short",
                                                           "ushort", "char", "uchar", "datetime"};

const Variables* table_of(const ExecState& state, const Place& place) {
  if (place.is_global()) return &state.globals;
  // A place can outlive its frame, so an index past the stack yields null, which read_variable
  // turns into an unset value.
  return *place.frame < state.frames.size() ? &state.frames[*place.frame].vars : nullptr;
}

// A stored value; a kept global that holds its usual end-of-tick value reads as its rebuilt value.
V stored_value(const Mql5Executor& executor, const Place& place, const V& stored) {
  if (executor.kept.end_forms.empty() || !place.is_global()) return stored;
  const auto end_form = executor.kept.end_forms.find(place.name);
  // Only the usual end value is swapped. With end form close(1) + 1 and rebuilt value close(1), a
  // stored close(1) + 1 reads as close(1), while a stored 5 stays 5.
  if (end_form == executor.kept.end_forms.end() || !value_eq(end_form->second, stored)) return stored;
  const auto rebuilt = executor.kept.values.find(place.name);
  return rebuilt != executor.kept.values.end() ? rebuilt->second : stored;
}

// The value of the longest container (the name cut before a "[" or a ".") the table holds.
std::optional<V> container_value(const Variables& vars, std::string_view name) {
  // Cuts from the right: t.inner.x tries t.inner and then t. The test for cut > 0 rules out an
  // empty container name and keeps cut - 1 from wrapping around.
  for (std::size_t cut = name.find_last_of("[."); cut != std::string_view::npos && cut > 0;
       cut = name.find_last_of("[.", cut - 1)) {
    const auto found = vars.find(name.substr(0, cut));
    if (found == vars.end()) continue;
    if (found->second.is<V::Unknown>() || found->second.is<V::Number>()) return found->second;
    // The nearest stored container decides alone. If it holds a text, say, the search stops, even
    // when a container further out holds a number.
    return std::nullopt;
  }
  return std::nullopt;
}

V kept_read(const Mql5Executor& executor, std::string_view name) {
  if (const auto rebuilt = executor.kept.values.find(name); rebuilt != executor.kept.values.end()) {
    // This point is reached only while the tick has stored nothing for the name, so the value is
    // still that of the candle before: a rebuilt close(1) reads as close(2).
    return shift_value(rebuilt->second, 1);
  }
  // During discovery the variable reads as a symbol carrying its own name, so expressions built
  // from it still show where it is used.
  if (executor.discovery) return SymbolicSeries(SymbolicSeries::KeptVariable{shared_text(name)});
  std::string shown = display_name(name);
  if (const auto why = executor.kept.reasons.find(name); why != executor.kept.reasons.end()) {
    shown += " (" + why->second + ")";
  }
  return V::unknown(ReasonKind::kept_between_ticks, shown);
}

V type_default(std::string_view type, std::string_view name) {
  if (is_integer_type(type) || type == "float" || type == "double") return V::number(0);
  if (type == "bool") return V::boolean(false);
  if (type == "string") return V::text("");
  // Types without a default here, such as color, enums and structs, end up as unknown.
  return V::unknown(ReasonKind::untraced, name);
}

// The order of the checks is the precedence. Handles and kept variables are looked up by base
// name, so their parts match too: level[] is found under level. Inputs, constants and declared
// types need the whole name.
V global_read(const Mql5Executor& executor, std::string_view name) {
  const std::string_view base = kept_base_name(name);
  // An entry that holds no call does not end the search; the name is read on like any other.
  if (const auto handle = executor.handle_variables.find(base);
      handle != executor.handle_variables.end() && handle->second) {
    return V::IndicatorHandle{*handle->second};
  }
  const bool whole = name == base;
  if (whole) {
    if (const auto input = executor.inputs.find(name); input != executor.inputs.end()) return input->second;
    if (executor.enum_constants.contains(name)) return V::named_constant(name);
  }
  if (executor.kept.variables.contains(base)) return kept_read(executor, name);
  if (whole) {
    // The declaration goes before the spelling: a global declared as double FIXED reads 0 and not
    // as a constant named FIXED.
    if (const auto type = executor.global_types.find(name); type != executor.global_types.end()) {
      return type_default(type->second, name);
    }
    if (is_constant_name(name)) return V::named_constant(name);
  }
  return V::unknown(ReasonKind::untraced, display_name(name));
}

}  // namespace

bool is_integer_type(std::string_view type) { return std::ranges::find(integer_types, type) != integer_types.end(); }

SymbolicValue read_variable(const Mql5Executor& executor, const ExecState& state, const Place& place) {
  const Variables* vars = table_of(state, place);
  if (vars == nullptr) return V();
  if (const auto found = vars->find(place.name); found != vars->end()) {
    return stored_value(executor, place, found->second);
  }
  if (std::optional<V> container = container_value(*vars, place.name)) return *std::move(container);
  // A local without a value must stop here, or it would take on the meaning of a global, input or
  // constant of the same name.
  if (!place.is_global()) return V();
  return global_read(executor, place.name);
}

// An element has the type its array was declared with, so book.bars[0].high goes from Book to Bar
// to double. Names are searched in the frame, then in the receiver's class, then among the
// globals. The view returned does not own its text.
std::optional<std::string_view> type_of(const Mql5Executor& executor, const Mql5Expr& expr) {
  const auto field_type = [&](std::string_view type, std::string_view field) -> std::optional<std::string_view> {
    const auto fields = executor.program.structs.find(type);
    if (fields == executor.program.structs.end()) return std::nullopt;
    const auto found = std::ranges::find(fields->second, field, &Mql5Field::name);
    if (found == fields->second.end()) return std::nullopt;
    return found->type;
  };
  if (const auto* n = expr.as<expr::Name>()) {
    const Frame& frame = executor.innermost();
    if (const auto t = frame.types.find(n->name); t != frame.types.end()) return t->second;
    if (frame.receiver) {
      // A name that is no field of the class goes on to the globals.
      if (const auto t = field_type(frame.receiver->class_name, n->name)) return t;
    }
    if (const auto t = executor.global_types.find(n->name); t != executor.global_types.end()) return t->second;
    return std::nullopt;
  }
  if (const auto* m = expr.as<expr::Member>()) {
    const std::optional<std::string_view> object = type_of(executor, *m->object);
    return object ? field_type(*object, m->member) : std::nullopt;
  }
  if (const auto* i = expr.as<expr::Index>()) return type_of(executor, *i->base);
  if (const auto* c = expr.as<expr::Cast>()) return type_of(executor, *c->operand);
  return std::nullopt;
}

bool is_constant_name(std::string_view text) {
  const auto allowed = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  // The letter test turns down "123" and "__", and the length test a lone "A".
  return text.size() >= 2 && std::ranges::all_of(text, allowed) &&
         std::ranges::any_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool mentions_digits(std::string_view text) { return text.contains("Digits"); }

}  // namespace velmar::mql5
