/*
 * Runs one definition through a fixed series of checks and hands back the first failure as a coded
 * error. The early checks look at the definition alone. The last one depends on its body: a
 * primitive is compared with its implementation's ports, while each step of a composition is
 * checked against the definition that the lookup returns for it. On the way, composite steps
 * append edges to the caller's vector, which may therefore already hold some when a later check
 * fails.
 */
#include "composition/internal/definition_checks.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "composition/implementation_ports.hpp"
#include "composition/internal/white_space.hpp"
#include "composition/kind_id.hpp"
#include "composition/resolve_params.hpp"

namespace velmar::composition::internal {

namespace {

constexpr double kMaxGridSteps = 10'000'000'000'000.0;

// Sorting brings equal ids together, so one pass over neighbours finds a repeat: b, a, b becomes
// a, b, b. An empty range passes.
template <class Range, class Key>
bool unique_ids(const Range& items, Key key) {
  // Views, not copies: each key must point into its item, which outlives this call.
  std::vector<std::string_view> ids;
  ids.reserve(std::ranges::size(items));
  for (const auto& item : items) ids.push_back(key(item));
  std::ranges::sort(ids);
  return std::ranges::adjacent_find(ids) == ids.end();
}

bool port_is_sound(const PortContract& port) { return port.finite && !is_blank(port.id) && !is_blank(port.alignment); }

Result<void> check_ports(const Definition& d) {
  bool sound = port_is_sound(d.output) && std::ranges::all_of(d.inputs, port_is_sound);
  if (!sound) return fail("definition", "Finite values, named ports and explicit alignment variables are required.");
  return {};
}

Result<void> check_contract(const Definition& d) {
  // The explicit return type matters: a deduced one would copy a string member, and the stored
  // view would dangle.
  bool sound = unique_ids(d.inputs, [](const PortContract& p) -> std::string_view { return p.id; }) &&
               d.output.id == "value" && !d.summary.empty() && !d.docs.formula.empty() && !d.docs.warmup.empty() &&
               !d.docs.missing.empty() && !d.docs.example.empty();
  if (!sound) return fail(CodedError::make_owned("definition", "Invalid contract or documentation: " + d.kind));
  return {};
}

// The default must equal the value of one of the options, and no two options may share a value.
bool choice_is_sound(const ChoiceParam& p) {
  auto value = [](const ChoiceOption& o) -> std::string_view { return o.value; };
  return !p.options.empty() &&
         std::ranges::any_of(p.options, [&](const auto& o) { return o.value == p.default_value; }) &&
         unique_ids(p.options, value);
}

// The step is known to be positive before it divides. A range of 0 to 100 with step 0.5 makes 200
// grid steps; a span that overflows to infinity exceeds the limit and is refused. Equal min and
// max are accepted, and the default need not lie on the grid here.
bool number_is_sound(const NumberParam& p) {
  return std::isfinite(p.default_value) && std::isfinite(p.min) && std::isfinite(p.max) && std::isfinite(p.step) &&
         p.step > 0 && p.min <= p.max && (p.max - p.min) / p.step <= kMaxGridSteps && p.default_value >= p.min &&
         p.default_value <= p.max;
}

Result<void> check_params(const Definition& d) {
  if (!unique_ids(d.params, [](const ParamSpec& p) -> std::string_view { return p.id; })) {
    return fail("parameter", "Duplicate parameter ids.");
  }
  for (const auto& param : d.params) {
    if (const auto* choice = std::get_if<ChoiceParam>(&param.kind); choice && !choice_is_sound(*choice)) {
      return fail("parameter", "Invalid choice declaration.");
    }
    if (const auto* number = std::get_if<NumberParam>(&param.kind); number && !number_is_sound(*number)) {
      return fail("parameter", "Invalid numeric parameter declaration.");
    }
  }
  return {};
}

Result<void> check_preview(const Definition& d) {
  if (!d.preview) return {};
  const auto& bounds = d.preview->bounds;
  bool sound =
      d.preview->kind == "series" &&
      (!bounds || (std::isfinite(bounds->first) && std::isfinite(bounds->second) && bounds->first < bounds->second));
  if (!sound) return fail("definition", "Invalid preview metadata.");
  return {};
}

Result<void> check_primitive(const Definition& d, const Primitive& primitive) {
  ImplementationPorts ports = implementation_ports(primitive);
  auto declared = [&](const ImplementationPort& port) {
    return std::ranges::any_of(d.inputs,
                               [&](const PortContract& p) { return p.id == port.id && p.shape == port.shape; });
  };
  // Inputs match in any order. With equal counts and the declared ids already found unique, no
  // declared input is left over when the implementation's ids are distinct too.
  bool matches = d.inputs.size() == ports.inputs.size() && std::ranges::all_of(ports.inputs, declared) &&
                 d.output.shape == ports.output;
  if (!matches) {
    return fail(CodedError::make_owned("implementation_contract",
                                       d.kind + " does not match its primitive implementation ports."));
  }
  return {};
}

// Checks one composite step against its definition; records the step edges it reads.
class StepChecker {
 public:
  // Keeps references only, so all three arguments must outlive the checker.
  StepChecker(const Definition& composite, const DefinitionLookup& lookup, std::vector<Edge>& references)
      : composite_(composite), lookup_(lookup), references_(references) {}

  Result<void> check(const Step& step, std::vector<Edge>& step_edges) {
    const Definition* target = lookup_(step.definition);
    if (!target) {
      return fail(CodedError::make_owned("unknown_definition", "Unknown pinned definition: " + step.definition));
    }
    // Recorded before the ports and parameters are checked, and once per step: two steps on the
    // same definition give two equal edges.
    references_.emplace_back(step.definition, composite_.kind);
    VELMAR_CHECK(check_bound_ports(step, *target));
    VELMAR_TRY(ParamValues values, step_param_values(step));
    // Only success counts here; the resolved values are not used further.
    VELMAR_CHECK(resolve_params(target->params, values));
    return record_inputs(step, step_edges);
  }

 private:
  Result<void> check_bound_ports(const Step& step, const Definition& target) const {
    // Equal counts rule out extra ports. With targets a and b, binding a and c passes the count
    // but fails on b.
    bool exact = step.inputs.size() == target.inputs.size() &&
                 std::ranges::all_of(target.inputs, [&](const PortContract& p) { return step.inputs.contains(p.id); });
    if (!exact) {
      return fail(CodedError::make_owned("missing_input",
                                         composite_.kind + "." + step.id + " has incomplete or unknown ports."));
    }
    return {};
  }

  // A binding to a composite parameter is checked with that parameter's default: if it defaults to
  // 14, the step is tested with 14.
  Result<ParamValues> step_param_values(const Step& step) {
    ParamValues values;
    for (const auto& [id, binding] : step.params) {
      if (binding.from() == Binding::From::literal) {
        values.emplace(id, binding.value());
        continue;
      }
      // Resolved without overrides at the first binding that needs it, then reused for the later
      // steps of this composite.
      if (!own_params_) {
        VELMAR_TRY(own_params_, resolve_params(composite_.params, {}));
      }
      auto found = own_params_->find(binding.parameter_id());
      if (found == own_params_->end()) return fail("parameter", binding.parameter_id());
      values.emplace(id, found->second);
    }
    return values;
  }

  Result<void> record_inputs(const Step& step, std::vector<Edge>& step_edges) const {
    for (const auto& [port, source] : step.inputs) {
      if (source.from == Source::From::step) {
        // The edge runs from the step that is read to the step that reads it. Any other source
        // must name an input of the composite.
        step_edges.emplace_back(source.id, step.id);
        continue;
      }
      bool declared = std::ranges::any_of(composite_.inputs, [&](const PortContract& p) { return p.id == source.id; });
      if (!declared) return fail("missing_input", source.id);
    }
    return {};
  }

  const Definition& composite_;
  const DefinitionLookup& lookup_;
  std::vector<Edge>& references_;
  std::optional<ParamValues> own_params_;
};

Result<void> check_composition(const Definition& d, const Composition& body, const DefinitionLookup& lookup,
                               std::vector<Edge>& references) {
  // Also refuses a composition without steps, as nothing can match the output.
  bool has_output = std::ranges::any_of(body.steps, [&](const Step& s) { return s.id == body.output; });
  if (!has_output) return fail("missing_reference", "Composition needs an existing output step.");
  StepChecker checker(d, lookup, references);
  std::vector<Edge> step_edges;
  std::vector<std::string> step_ids;
  for (const auto& step : body.steps) {
    VELMAR_CHECK(checker.check(step, step_edges));
    step_ids.push_back(step.id);
  }
  // The order itself is dropped; the call only shows that the steps can be ordered.
  VELMAR_CHECK(topological_order(std::move(step_ids), std::move(step_edges)));
  return {};
}

Result<void> check_body(const Definition& d, const DefinitionLookup& lookup, std::vector<Edge>& references) {
  if (const auto* primitive = d.body.primitive()) return check_primitive(d, *primitive);
  // A body that is not a primitive must hold a composition, since the pointer is dereferenced
  // untested.
  return check_composition(d, *d.body.composition(), lookup, references);
}

}  // namespace

Result<void> check_definition(const Definition& definition, const DefinitionLookup& lookup,
                              std::vector<Edge>& references) {
  // The order matters: the primitive port match relies on the unique input ids from
  // check_contract, and parameter declarations are checked before their defaults are resolved.
  VELMAR_CHECK(check_kind_id(definition.kind));
  VELMAR_CHECK(check_ports(definition));
  VELMAR_CHECK(check_contract(definition));
  VELMAR_CHECK(check_params(definition));
  VELMAR_CHECK(check_preview(definition));
  VELMAR_CHECK(resolve_params(definition.params, {}));
  return check_body(definition, lookup, references);
}

}  // namespace velmar::composition::internal
