/*
 * Derives the shape, unit and alignment that a definition's output will have from the signatures
 * of its inputs and its parameters. infer_output resolves the parameters, matches the inputs
 * against the declared ports, lets Inference work out the output, then matches that against the
 * output port. One set of variable bindings spans both matches, which ties the output to the
 * inputs. A composite body calls infer_output again for its steps, so nested definitions pass
 * through the same checks.
 */
#include "composition/static_check.hpp"

#include "composition/arithmetic_kinds.hpp"
#include "composition/param_readers.hpp"
#include "composition/resolve_params.hpp"
#include "composition/sample.hpp"
#include "composition/timeframe.hpp"
#include "composition/topological_order.hpp"
#include "composition/world_series.hpp"

namespace velmar::composition {

namespace {

// The first port to use a unit variable fixes its value, and later uses must equal it. If two
// ports share a variable and receive USD and then EUR prices, the second fails. Signals are
// refused before binding, so a variable never stands for a condition.
Result<void> unify_unit(VariableBindings& bindings, const UnitRule& rule, const Unit& unit) {
  switch (rule.kind()) {
    case UnitRule::Kind::variable: {
      if (unit.is(Unit::Kind::signal)) {
        return fail("unit", "Conditions are true/false values. Connect them to condition inputs.");
      }
      // try_emplace leaves an existing entry untouched, so a false `inserted` means `bound` holds
      // the earlier unit to compare with.
      auto [bound, inserted] = bindings.units.try_emplace(rule.variable_name(), unit);
      if (!inserted && bound->second != unit) return fail("unit", "Numeric units or currencies do not unify.");
      return {};
    }
    case UnitRule::Kind::price:
      if (!unit.is(Unit::Kind::price)) return fail("unit", "A price unit is required.");
      return {};
    case UnitRule::Kind::exact:
      if (unit != rule.unit()) return fail("unit", "Units differ. Use an explicit supported conversion.");
      return {};
  }
  return {};
}

// The output signature of one definition's body, from its checked inputs and resolved params.
class Inference {
 public:
  // Arguments are kept by reference, so they must outlive this object; infer_output uses it within
  // a single expression.
  Inference(const Registry& registry, const Definition& definition, const SignatureMap& inputs,
            const ParamValues& resolved)
      : registry_(registry), definition_(definition), inputs_(inputs), resolved_(resolved) {}

  Result<ValueSignature> output() const {
    if (const auto* primitive = definition_.body.primitive()) return primitive_output(*primitive);
    return composite_output(*definition_.body.composition());
  }

 private:
  // infer_output passes errors from output() on unchanged, so a failure here that should name the
  // definition has to add that context itself.
  CodedError wrap(CodedError error) const { return std::move(error).in_context(definition_.kind); }
  std::unexpected<CodedError> missing() const { return fail("missing_input", definition_.kind); }

  const ValueSignature* input(std::string_view id) const {
    auto found = inputs_.find(id);
    return found == inputs_.end() ? nullptr : &found->second;
  }
  // The input with the smallest port id.
  const ValueSignature* first_input() const { return inputs_.empty() ? nullptr : &inputs_.begin()->second; }

  // Steps run in dependency order, so a step's sources are already in `outputs` when it is
  // reached. If step b reads step a, a's signature is stored first and then looked up for b.
  Result<ValueSignature> composite_output(const Composition& body) const {
    VELMAR_TRY(auto order, order_steps(body.steps));
    SignatureMap outputs;
    for (const Step* step : order) {
      VELMAR_TRY(SignatureMap step_inputs, step_inputs_of(*step, outputs));
      VELMAR_TRY(ParamValues step_params, step_params_of(*step));
      VELMAR_TRY(ValueSignature out, infer_output(registry_, step->definition, step_inputs, step_params));
      outputs.insert_or_assign(step->id, std::move(out));
    }
    // Only step results are in this map, so a body whose output names one of its own inputs fails
    // here.
    auto found = outputs.find(body.output);
    if (found == outputs.end()) return fail("missing_reference", body.output);
    return found->second;
  }

  // A source is looked up among the enclosing definition's inputs or among earlier step outputs,
  // and its signature is filed under the step's own port id. The error names the step, not the
  // source that was not found.
  Result<SignatureMap> step_inputs_of(const Step& step, const SignatureMap& outputs) const {
    SignatureMap out;
    for (const auto& [port, source] : step.inputs) {
      const SignatureMap& from = source.from == Source::From::input ? inputs_ : outputs;
      auto found = from.find(source.id);
      if (found == from.end()) return fail("missing_reference", step.id);
      out.emplace(port, found->second);
    }
    return out;
  }

  // Literals pass through, while other bindings read the enclosing definition's resolved
  // parameters. If a step's "period" is bound to an outer "length" of 14, the step receives period
  // 14.
  Result<ParamValues> step_params_of(const Step& step) const {
    ParamValues out;
    for (const auto& [id, binding] : step.params) {
      if (binding.from() == Binding::From::literal) {
        out.emplace(id, binding.value());
        continue;
      }
      auto found = resolved_.find(binding.parameter_id());
      if (found == resolved_.end()) return fail("parameter", binding.parameter_id());
      out.emplace(id, found->second);
    }
    return out;
  }

  // A sample has no input to take a signature from, so the data itself is produced and its
  // signature read off.
  Result<ValueSignature> sample_output(Operation op) const {
    auto instrument = resolved_.find("instrument");
    if (instrument == resolved_.end() || !instrument->second.is_string()) {
      return fail("parameter", "Missing instrument.");
    }
    const auto& text = instrument->second.get_ref<const std::string&>();
    if (op == Operation::sample_candles) {
      VELMAR_TRY(Candles candles, sample_candles(text));
      return NodeValue(std::move(candles)).signature();
    }
    VELMAR_TRY(Series series, sample_price_series(text));
    return NodeValue(std::move(series)).signature();
  }

  // Shape and unit carry over from the source; only the alignment changes, to the one planned for
  // the new timeframe.
  Result<ValueSignature> resampled_output(std::string_view port) const {
    const ValueSignature* source = input(port);
    if (!source) return missing();
    VELMAR_TRY(std::uint32_t seconds, timeframe_param(resolved_));
    VELMAR_TRY(ResamplePlan plan, plan_resample(source->alignment, seconds));
    ValueSignature out = *source;
    out.alignment = std::move(plan.alignment);
    return out;
  }

  Result<ValueSignature> primitive_output(const Primitive& primitive) const {
    switch (primitive.operation()) {
      case Operation::sample_price:
      case Operation::sample_candles:
        return sample_output(primitive.operation());
      case Operation::resample:
        return resampled_output("series");
      case Operation::resample_candles:
        return resampled_output("candles");
      case Operation::align_to_run:
        return fail(wrap(CodedError::make("timeframe", "Back to run timeframe only works inside a strategy run.")));
      default:
        return series_output(primitive);
    }
  }

  // The rows that start from an input and produce a series (windows for `window`).
  Result<ValueSignature> series_output(const Primitive& primitive) const {
    const Operation op = primitive.operation();
    // The period does not affect the signature, so it is read just to reject an invalid one early.
    if (op == Operation::window || op == Operation::wilder_mean) VELMAR_CHECK(period_param(resolved_));
    // Comparing whole variants tests both the alternative held and its value, so another kind of
    // sub-operation simply compares unequal.
    bool value_when = primitive.sub_operation() == Primitive::SubOperation(MemoryOp::value_when);
    // first_input() goes by id order, which need not pick the port whose unit should carry over:
    // an id such as "condition" would sort before "series". Hence the lookup by name.
    const ValueSignature* start = value_when ? input("series") : first_input();
    if (!start) return missing();
    ValueSignature out = *start;
    out.shape = op == Operation::window ? Shape::windows : Shape::series;
    // Order matters in these steps: the operation's unit replaces the inherited one, an exact unit
    // declared on the output replaces that, and an arithmetic result has the last word.
    VELMAR_CHECK(set_operation_unit(op, out));
    if (definition_.output.unit.kind() == UnitRule::Kind::exact) out.unit = definition_.output.unit.unit();
    if (const auto* arithmetic = std::get_if<ArithmeticOp>(&primitive.sub_operation())) {
      VELMAR_CHECK(set_arithmetic_unit(*arithmetic, out));
    }
    return out;
  }

  Result<void> set_operation_unit(Operation op, ValueSignature& out) const {
    switch (op) {
      case Operation::rsi_from_averages:
        out.unit = Unit::ratio();
        return {};
      case Operation::compare:
      case Operation::compare_level:
      case Operation::and_:
      case Operation::or_:
      case Operation::not_:
        out.unit = Unit::signal();
        return {};
      case Operation::world_series: {
        VELMAR_TRY(out.unit, world_series_param(resolved_));
        return {};
      }
      default:
        return {};
    }
  }

  Result<void> set_arithmetic_unit(ArithmeticOp op, ValueSignature& out) const {
    const ValueSignature* left = input("left");
    const ValueSignature* right = input("right");
    // Without both a left and a right input there is nothing to combine, so the unit set so far
    // stays.
    if (!left || !right) return {};
    auto unit = arithmetic_unit(op, left->unit, right->unit);
    if (!unit) return fail(wrap(std::move(unit).error()));
    out.unit = std::move(*unit);
    return {};
  }

  const Registry& registry_;
  const Definition& definition_;
  const SignatureMap& inputs_;
  const ParamValues& resolved_;
};

Result<void> wrapped(Result<void> result, std::string_view kind) {
  if (!result) return fail(std::move(result).error().in_context(kind));
  return {};
}

}  // namespace

// Shape is checked first, then unit, then alignment. A failure on alignment can leave a new unit
// binding behind, so the bindings should not be reused after an error. Ports naming the same
// alignment variable must carry equal alignments.
Result<void> unify_port(VariableBindings& bindings, const PortContract& port, const ValueSignature& signature) {
  if (signature.shape != port.shape) {
    return fail(CodedError::make_owned("shape", port.id + " requires " + std::string(shape_label(port.shape)) +
                                                    ", received " + std::string(shape_label(signature.shape)) + "."));
  }
  VELMAR_CHECK(unify_unit(bindings, port.unit, signature.unit));
  auto [bound, inserted] = bindings.alignments.try_emplace(port.alignment, signature.alignment);
  if (!inserted && !(bound->second == signature.alignment)) {
    return fail("time_alignment",
                "Symbol, venue, currency, timezone, calendar, session, interval and timestamps must match exactly. No "
                "implicit alignment is allowed.");
  }
  return {};
}

Result<ValueSignature> infer_output(const Registry& registry, std::string_view kind, const SignatureMap& inputs,
                                    const ParamValues& params) {
  VELMAR_TRY(const Definition* definition, registry.get(kind));
  auto resolved = resolve_params(definition->params, params);
  if (!resolved) return fail(std::move(resolved).error().in_context(kind));
  // Equal counts plus the lookup of each declared port also rule out undeclared inputs. With ports
  // left and right, inputs left and extra pass the count but fail when right is looked up.
  if (inputs.size() != definition->inputs.size()) {
    return fail(CodedError::make("missing_input", "All declared inputs are required.").in_context(kind));
  }
  VariableBindings bindings;
  for (const auto& port : definition->inputs) {
    auto found = inputs.find(port.id);
    if (found == inputs.end()) return fail("missing_input", port.id);
    VELMAR_CHECK(wrapped(unify_port(bindings, port, found->second), kind));
  }
  VELMAR_TRY(ValueSignature out, Inference(registry, *definition, inputs, *resolved).output());
  // Reuses the bindings filled by the inputs: if a variable was bound to a USD price and the
  // output declares the same variable, a ratio result is rejected.
  VELMAR_CHECK(wrapped(unify_port(bindings, definition->output, out), kind));
  return out;
}

}  // namespace velmar::composition
