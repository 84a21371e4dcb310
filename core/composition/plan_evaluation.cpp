/*
 * Evaluates a plan by walking its instances in order, taking bound values as given and computing
 * the others from values already in the map. Two operations need data from the plan itself, the
 * run's alignment or the saved world points, and are handled apart; the rest go through
 * execute_definition. That infers the output signature, checks the inputs, runs a primitive or a
 * composition and compares the result with the signature. A composition's steps go through the
 * same evaluator, so definitions nest. Instances must follow the ones they read, and the first
 * error ends the walk.
 */
#include "composition/plan_evaluation.hpp"

#include <cstring>

#include "composition/primitive_evaluation.hpp"
#include "composition/resolve_params.hpp"
#include "composition/static_check.hpp"
#include "composition/timeframe.hpp"
#include "composition/topological_order.hpp"
#include "composition/world_series.hpp"

namespace velmar::composition {

namespace {

// Whether the input values already passed NodeValue::check; the checks are pure, so a value is
// not checked twice.
enum class InputsChecked : bool { no, yes };

// Declared early because run_composition and evaluate_definition call each other.
Result<NodeValue> evaluate_definition(const Registry& registry, std::string_view kind, const NodeInputs& inputs,
                                      const ParamValues& params, InputsChecked checked);

bool holds_unknown(const Observations& values) {
  auto known = values.known();
  return std::memchr(known.data(), 0, known.size()) != nullptr;
}

bool holds_unknown(const NodeValue& value) {
  if (const Series* s = value.series()) return holds_unknown(s->values);
  if (const Windows* w = value.windows()) return holds_unknown(w->series.values);
  // Candles are judged by their close list alone.
  return holds_unknown(value.candles()->close);
}

Result<void> check_inputs(const Definition& definition, const NodeInputs& inputs) {
  for (const PortContract& port : definition.inputs) {
    // A nullable port takes unknown observations as they are. A port with no value in the map is
    // passed over here without an error.
    if (port.nullable) continue;
    auto found = inputs.find(port.id);
    if (found != inputs.end() && holds_unknown(found->second)) {
      return fail(CodedError::make_owned("missing_data", port.id + " does not accept null observations."));
    }
  }
  return {};
}

// A composite's result is its output step's value, which its own evaluation checked.
Result<void> check_output(const Definition& definition, const ValueSignature& expected, const NodeValue& result) {
  // The signature covers unit, alignment and shape but not a window's period, so a differing
  // period is not noticed here.
  if (!(result.signature() == expected)) {
    return fail(CodedError::make_owned("implementation_contract",
                                       definition.kind + " returned a value outside its declared contract."));
  }
  if (definition.body.primitive() != nullptr) VELMAR_CHECK(result.check());
  if (!definition.output.nullable && holds_unknown(result)) {
    return fail("implementation_contract", "A non-null output returned missing values.");
  }
  return {};
}

ParamValues step_params(const Step& step, const ParamValues& resolved) {
  ParamValues params;
  for (const auto& [id, binding] : step.params) {
    if (binding.from() == Binding::From::literal) {
      params.emplace(id, binding.value());
    } else if (auto found = resolved.find(binding.parameter_id()); found != resolved.end()) {
      // A binding to a parameter that has no resolved value is left out, so the step's own
      // resolve_params sees that parameter as not given.
      params.emplace(id, found->second);
    }
  }
  return params;
}

// How many later readers each step value has: the last one takes the value instead of a copy.
std::map<std::string_view, std::size_t> step_readers(const Composition& body) {
  // The composition's output counts as one reader, so the steps cannot use up that value. If two
  // steps also read it, the count is 3: they get copies and the final take moves it. The keys are
  // views into body, which must outlive the map.
  std::map<std::string_view, std::size_t> readers{{body.output, 1}};
  for (const Step& step : body.steps) {
    for (const auto& [port, source] : step.inputs) {
      if (source.from == Source::From::step) ++readers[source.id];
    }
  }
  return readers;
}

Result<NodeValue> take_step_value(std::map<std::string, NodeValue, std::less<>>& steps,
                                  std::map<std::string_view, std::size_t>& readers, const std::string& id) {
  auto found = steps.find(id);
  if (found == steps.end()) return fail(CodedError::make_owned("missing_reference", id));
  // The last reader moves the value out. The emptied entry stays in the map, but by the count
  // nobody asks for it again.
  if (--readers[id] == 0) return std::move(found->second);
  return found->second;
}

Result<NodeValue> run_composition(const Registry& registry, const Composition& body, const NodeInputs& inputs,
                                  const ParamValues& resolved) {
  // A step can take a value only after the step that makes it has run, so the steps run in the
  // order given by order_steps and not as they are listed.
  VELMAR_TRY(std::vector<const Step*> order, order_steps(body.steps));
  std::map<std::string_view, std::size_t> readers = step_readers(body);
  std::map<std::string, NodeValue, std::less<>> steps;
  for (const Step* step : order) {
    NodeInputs step_inputs;
    for (const auto& [port, source] : step->inputs) {
      if (source.from == Source::From::step) {
        VELMAR_TRY(NodeValue value, take_step_value(steps, readers, source.id));
        step_inputs.emplace(port, std::move(value));
        continue;
      }
      auto found = inputs.find(source.id);
      if (found == inputs.end()) return fail(CodedError::make_owned("missing_reference", source.id));
      // Outer inputs are copied, since other steps may read the same one. The observations inside
      // share their buffer, so the copy stays cheap.
      step_inputs.emplace(port, found->second);
    }
    // The step's inputs need no second check: outer inputs passed it before this composition
    // began, and step values were checked by check_output as they were made.
    VELMAR_TRY(NodeValue value, evaluate_definition(registry, step->definition, step_inputs,
                                                    step_params(*step, resolved), InputsChecked::yes));
    steps.insert_or_assign(step->id, std::move(value));
  }
  // Every step has taken its inputs by now, so the output's own count is the last one left and the
  // value is moved out.
  return take_step_value(steps, readers, body.output);
}

// The error, if any, with the instance id in front of its message.
Result<NodeValue> with_instance(Result<NodeValue> result, std::string_view id) {
  if (!result) return fail(std::move(result).error().in_context(id));
  return result;
}

// The pointer refers into values and holds only while that entry stays in the map. A missing port,
// a source without a value and a value that is not a series each give their own error.
Result<const Series*> wired_series(const NodeInstance& instance, const ValueMap& values) {
  auto port = instance.inputs.find("series");
  if (port == instance.inputs.end()) return fail("missing_input", "series");
  auto value = values.find(port->second);
  if (value == values.end()) return fail(CodedError::make_owned("missing_reference", port->second));
  if (const Series* series = value->second.series()) return series;
  return fail("shape", "A numeric series is required.");
}

Result<NodeValue> back_to_run(const ExecutionPlan& plan, const NodeInstance& instance, const ValueMap& values) {
  VELMAR_TRY(const Series* series, wired_series(instance, values));
  VELMAR_TRY(Alignment run, check_back_to_run(series->alignment, plan.run_alignment));
  // Intervals are widened to 64 bits before they are turned from seconds into milliseconds.
  Observations aligned =
      align_to_run_values(run.timestamps(), *series, std::int64_t{series->alignment.market().interval_seconds} * 1000,
                          std::int64_t{run.market().interval_seconds} * 1000);
  // Read before aligned is moved into the series, which leaves it empty.
  std::size_t warmup = aligned.leading_unknown();
  return NodeValue(Series{series->unit, std::move(run), std::move(aligned), warmup});
}

Result<NodeValue> world_series_value(const ExecutionPlan& plan, const Definition& definition,
                                     const NodeInstance& instance, const ValueMap& values) {
  // Only the timestamps, interval and alignment of the wired series are used. Its values do not
  // enter the result, whose unit comes from the entry.
  VELMAR_TRY(const Series* series, wired_series(instance, values));
  VELMAR_TRY(ParamValues resolved, resolve_params(definition.params, instance.params));
  VELMAR_TRY(const WorldSeriesEntry* entry, world_series_param_at_run(resolved));
  auto saved = plan.world_series.find(entry->id);
  if (saved == plan.world_series.end()) {
    return fail(CodedError::make_owned(
        "world_data",
        std::string(entry->title) + " has values only in Engine runs, read from the World data saved on this PC."));
  }
  // The saved points are checked against their entry before they are placed, so a bad set ends
  // here with an error.
  VELMAR_CHECK(check_world_points(*entry, saved->second));
  Observations placed =
      place_world_values(series->alignment.timestamps(),
                         std::int64_t{series->alignment.market().interval_seconds} * 1000, saved->second, *entry);
  std::size_t warmup = placed.leading_unknown();
  return NodeValue(Series{Unit::measure(std::string(entry->unit)), series->alignment, std::move(placed), warmup});
}

Result<NodeValue> other_instance(const ExecutionPlan& plan, const NodeInstance& instance, const ValueMap& values) {
  NodeInputs inputs;
  for (const auto& [port, source] : instance.inputs) {
    auto found = values.find(source);
    if (found == values.end()) return fail(CodedError::make_owned("missing_reference", source));
    // Copied and not moved, because later instances or the caller may still need the value in the
    // map.
    inputs.emplace(port, found->second);
  }
  return with_instance(execute_definition(plan.definitions, instance.kind, inputs, instance.params), instance.id);
}

Result<NodeValue> evaluate_instance(const ExecutionPlan& plan, const NodeInstance& instance, const ValueMap& values) {
  VELMAR_TRY(const Definition* definition, plan.definitions.get(instance.kind));
  const Primitive* primitive = definition->body.primitive();
  // Both special operations read the plan, which execute_definition does not receive, so they are
  // picked out before the general path.
  if (primitive != nullptr && primitive->operation() == Operation::align_to_run) {
    return back_to_run(plan, instance, values);
  }
  if (primitive != nullptr && primitive->operation() == Operation::world_series) {
    return with_instance(world_series_value(plan, *definition, instance, values), instance.id);
  }
  return other_instance(plan, instance, values);
}

Result<NodeValue> evaluate_definition(const Registry& registry, std::string_view kind, const NodeInputs& inputs,
                                      const ParamValues& params, InputsChecked checked) {
  SignatureMap signatures;
  for (const auto& [port, value] : inputs) {
    // Values are checked before signatures are taken from them and before infer_output relies on
    // those signatures.
    if (checked == InputsChecked::no) VELMAR_CHECK(value.check());
    signatures.emplace(port, value.signature());
  }
  // The expected signature is worked out before anything runs, so inputs that do not fit fail
  // without computing. It is kept for check_output to compare with the real result.
  VELMAR_TRY(ValueSignature expected, infer_output(registry, kind, signatures, params));
  VELMAR_TRY(const Definition* definition, registry.get(kind));
  VELMAR_CHECK(check_inputs(*definition, inputs));
  VELMAR_TRY(ParamValues resolved, resolve_params(definition->params, params));
  Result<NodeValue> result = definition->body.primitive() != nullptr
                                 ? execute_primitive(*definition->body.primitive(), inputs, resolved)
                                 : run_composition(registry, *definition->body.composition(), inputs, resolved);
  if (!result) return result;
  VELMAR_CHECK(check_output(*definition, expected, *result));
  return result;
}

// How many input ports of later instances read each instance's value.
using ReaderCounts = std::map<std::string_view, std::size_t, std::less<>>;

// Every instance gets an entry, 0 when nothing reads it. One that feeds two ports of the same
// reader counts twice, which matches the one decrement per port in let_go_of_read_values. The keys
// are views into the plan.
ReaderCounts reader_counts(const ExecutionPlan& plan) {
  ReaderCounts readers;
  for (const NodeInstance& instance : plan.instances) {
    readers.try_emplace(instance.id, 0);
    for (const auto& [port, source] : instance.inputs) ++readers[source];
  }
  return readers;
}

// After `instance` has run: the values it was the last to read, and its own when nothing reads
// it, go unless kept.
void let_go_of_read_values(const NodeInstance& instance, const InstanceIds& kept, ReaderCounts& readers,
                           ValueMap& values) {
  auto let_go = [&](std::string_view id) {
    // Kept values survive even when their count reaches zero.
    if (kept.contains(id)) return;
    if (auto found = values.find(id); found != values.end()) values.erase(found);
  };
  for (const auto& [port, source] : instance.inputs) {
    if (--readers[source] == 0) let_go(source);
  }
  // An instance with no readers would never be released by the loop above, so its own value is
  // dropped as soon as it has been computed.
  if (readers[instance.id] == 0) let_go(instance.id);
}

// The walk of evaluate_plan; with `kept`, values go after their last reader.
Result<ValueMap> evaluate_instances(const ExecutionPlan& plan, const InstanceIds* kept) {
  // There must be as many signatures as instances; any other count is refused before the first
  // evaluation.
  if (plan.signatures.size() != plan.instances.size()) {
    return fail("missing_input", "Incomplete graphs cannot execute.");
  }
  ReaderCounts readers = kept != nullptr ? reader_counts(plan) : ReaderCounts{};
  ValueMap values;
  for (const NodeInstance& instance : plan.instances) {
    // A bound value stands in for the evaluation, and the instance's inputs are not looked up.
    if (auto bound = plan.bound.find(instance.id); bound != plan.bound.end()) {
      values.insert_or_assign(instance.id, bound->second);
    } else {
      VELMAR_TRY(NodeValue value, evaluate_instance(plan, instance, values));
      values.insert_or_assign(instance.id, std::move(value));
    }
    // Runs after the insertion, since it may erase the value just stored. It also runs for bound
    // instances, whose input ports are in the counts and would otherwise hold their sources to the
    // end.
    if (kept != nullptr) let_go_of_read_values(instance, *kept, readers, values);
  }
  return values;
}

}  // namespace

// Keeps the value of every instance in the result.
Result<ValueMap> evaluate_plan(ExecutionPlan plan) { return evaluate_instances(plan, nullptr); }

// The result holds only the values named in kept; an id that is not in the plan is ignored.
Result<ValueMap> evaluate_plan(ExecutionPlan plan, const InstanceIds& kept) { return evaluate_instances(plan, &kept); }

Result<NodeValue> execute_definition(const Registry& registry, std::string_view kind, const NodeInputs& inputs,
                                     const ParamValues& params) {
  // Values from a caller are checked once here, and nested steps then skip that check.
  return evaluate_definition(registry, kind, inputs, params, InputsChecked::no);
}

// Gives each run candle the value of the latest series candle that has closed by the time the run
// candle closes. With hourly series candles and 15 minute run candles, the run candle opening at
// 2,700,000 ms closes at 3,600,000, as does the first hourly one, and takes its value; the one
// opening at 1,800,000 closes too early and stays unknown.
Observations align_to_run_values(std::span<const std::int64_t> run_timestamps, const Series& series,
                                 std::int64_t series_candle_ms, std::int64_t run_candle_ms) {
  auto times = series.alignment.timestamps();
  Observations out = Observations::unknown(run_timestamps.size());
  // Counts the series candles closed so far and never goes back, so both timestamp lists must
  // ascend. One pass over each is enough.
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < run_timestamps.size(); ++i) {
    while (cursor < times.size() && times[cursor] + series_candle_ms <= run_timestamps[i] + run_candle_ms) ++cursor;
    if (cursor > 0) {
      // When the latest closed candle is unknown, the position stays unknown; an older value is
      // not carried forward.
      if (auto v = series.values.at(cursor - 1)) out.set(i, *v);
    }
  }
  return out;
}

}  // namespace velmar::composition
