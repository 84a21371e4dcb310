/*
 * Merges given values and declared defaults into one checked set. Undeclared keys are refused
 * first; then each spec, in declaration order, sends its given value or its default through the
 * check for its kind. The first failure ends the run, and no partial set is returned.
 */
#include "composition/resolve_params.hpp"

#include <algorithm>
#include <cmath>

#include "support/number_format.hpp"

namespace velmar::composition {

namespace {

using support::format_plain;

// The value must lie a whole number of steps from min, not from zero. Rounding error in q grows
// with the number of steps, so the tolerance does too: 2e12 steps allow about 0.007 of a step,
// while 99,999 steps stay at the 1e-9 floor.
bool on_grid(double v, const NumberParam& p) {
  if (!std::isfinite(v) || v < p.min || v > p.max) return false;
  // With step 1 the offset must be exactly whole; the tolerance below would let a near-integer
  // through.
  if (p.step == 1 && std::trunc(v - p.min) != v - p.min) return false;
  double q = (v - p.min) / p.step;
  double tolerance = std::max(1e-9, ((p.max - p.min) / p.step) * std::ldexp(1.0, -48));
  return std::abs(q - std::round(q)) <= tolerance;
}

Result<nlohmann::json> resolve_number(const std::string& id, const NumberParam& p, const nlohmann::json* given) {
  double v = p.default_value;
  if (given) {
    if (!given->is_number()) return fail(CodedError::make_owned("parameter", id + " requires a finite number."));
    v = given->get<double>();
  }
  // The default takes the same check, so one off its own grid fails even when nothing is given.
  if (!on_grid(v, p)) {
    return fail(CodedError::make_owned("parameter", id + " must be between " + format_plain(p.min) + " and " +
                                                        format_plain(p.max) + ", step " + format_plain(p.step) + "."));
  }
  return nlohmann::json(v);
}

Result<nlohmann::json> resolve_choice(const std::string& id, const ChoiceParam& p, const nlohmann::json* given) {
  const std::string* text = &p.default_value;
  if (given) {
    if (!given->is_string()) return fail(CodedError::make_owned("parameter", id + " requires a supported choice."));
    text = &given->get_ref<const std::string&>();
  }
  bool known = std::ranges::any_of(p.options, [&](const ChoiceOption& o) { return o.value == *text; });
  if (!known) return fail(CodedError::make_owned("parameter", "Unsupported " + id + ": " + *text));
  return nlohmann::json(*text);
}

}  // namespace

Result<ParamValues> resolve_params(const std::vector<ParamSpec>& specs, const ParamValues& given) {
  for (const auto& [key, value] : given) {
    bool declared = std::ranges::any_of(specs, [&](const ParamSpec& s) { return s.id == key; });
    if (!declared) return fail(CodedError::make_owned("parameter", "Unknown parameter: " + key));
  }
  ParamValues resolved;
  for (const auto& spec : specs) {
    auto found = given.find(spec.id);
    const nlohmann::json* value = found == given.end() ? nullptr : &found->second;
    auto result = std::visit(
        [&](const auto& kind) {
          if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, NumberParam>) {
            return resolve_number(spec.id, kind, value);
          } else {
            return resolve_choice(spec.id, kind, value);
          }
        },
        spec.kind);
    if (!result) return fail(std::move(result).error());
    resolved.insert_or_assign(spec.id, std::move(*result));
  }
  return resolved;
}

}  // namespace velmar::composition
