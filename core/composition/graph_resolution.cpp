/*
 * Turns a list of node instances, plus the data bound to some of them, into an execution plan.
 * Bindings are checked first, then the instance count; after that the instances are ordered so
 * that each follows its sources, and the alignment shared by the price sources is found. Only then
 * does the Resolver walk the ordered instances, inferring each output signature from those it has
 * already recorded, so it depends on that order. The first error ends the whole resolution.
 */
#include "composition/graph_resolution.hpp"

#include <algorithm>

#include "composition/resolve_params.hpp"
#include "composition/sample.hpp"
#include "composition/timeframe.hpp"
#include "composition/topological_order.hpp"

namespace velmar::composition {

namespace {

// A definition whose body is a composition has no primitive, so the answer is false for it
// whatever its steps do.
bool has_operation(const Definition& definition, Operation op) {
  const Primitive* primitive = definition.body.primitive();
  return primitive && primitive->operation() == op;
}

bool is_price_source(const Definition& definition) {
  return has_operation(definition, Operation::sample_price) || has_operation(definition, Operation::sample_candles);
}

// Puts the instance id in front of the message, so a bad period on node rsi reads "rsi: period
// must be ...".
std::unexpected<CodedError> wrapped(CodedError error, std::string_view id) {
  return fail(std::move(error).in_context(id));
}

// Decides by the kind of value: a series fits a sample_price primitive without inputs, or a
// world_series primitive if its unit is a measure and this instance has nothing connected. Candles
// fit only sample_candles. Windows are neither, so they fall through to false.
bool accepts_binding(const Definition& definition, const NodeInstance& instance, const NodeValue& value) {
  const bool no_inputs = definition.inputs.empty();
  if (const Series* series = value.series()) {
    if (has_operation(definition, Operation::sample_price)) return no_inputs;
    // The instance's connections are tested here, not the definition's ports: the kind declares an
    // input, and a connected node computes its values from it instead of taking bound ones.
    return has_operation(definition, Operation::world_series) && series->unit.is(Unit::Kind::measure) &&
           instance.inputs.empty();
  }
  return value.candles() && has_operation(definition, Operation::sample_candles) && no_inputs;
}

// At least one value, a price unit, no warmup and no unknown close.
bool is_complete_price(const Unit& unit, const Observations& closes, std::size_t warmup) {
  // The explicit empty test is needed because all_of is true for an empty range.
  return !closes.empty() && unit.is(Unit::Kind::price) && warmup == 0 &&
         std::ranges::all_of(closes.known(), [](std::uint8_t known) { return known != 0; });
}

bool is_complete_price(const NodeValue& value) {
  if (const Candles* candles = value.candles()) {
    return is_complete_price(candles->unit, candles->close, candles->warmup);
  }
  // Dereferenced without a test, so the value must be a series or candles; accepts_binding has
  // already turned windows away.
  const Series& series = *value.series();
  return is_complete_price(series.unit, series.values, series.warmup);
}

// Goes from the cheapest question to the most specific: is the id in the plan, is its kind known,
// does the kind take this sort of value, is the value itself valid, does it fit the output port,
// and is it complete. The order decides which error a value with several faults gets.
Result<void> check_binding(const Registry& registry, const std::vector<NodeInstance>& instances, const std::string& id,
                           const NodeValue& value) {
  auto instance = std::ranges::find(instances, id, &NodeInstance::id);
  if (instance == instances.end()) return fail("source_binding", "A bound source is not in the execution plan.");
  VELMAR_TRY(const Definition* definition, registry.get(instance->kind));
  if (!accepts_binding(*definition, *instance, value)) {
    return fail("source_binding", "Only declared price-source instances may receive imported run data.");
  }
  VELMAR_CHECK(value.check());
  VariableBindings bindings;
  VELMAR_CHECK(unify_port(bindings, definition->output, value.signature()));
  // A bound world series may have unknown values and a warmup, so the completeness rule below is
  // for price sources only.
  if (!is_price_source(*definition)) return {};
  if (!is_complete_price(value)) {
    return fail("source_binding", "A bound price source requires complete, finite price observations with no warmup.");
  }
  return {};
}

Result<std::vector<std::string>> evaluation_order(const std::vector<NodeInstance>& instances) {
  std::vector<std::string> ids;
  std::vector<Edge> edges;
  ids.reserve(instances.size());
  for (const auto& instance : instances) {
    ids.push_back(instance.id);
    // One edge per connected port, so a node that feeds both inputs of another gives the same edge
    // twice.
    for (const auto& [port, source] : instance.inputs) edges.emplace_back(source, instance.id);
  }
  return topological_order(std::move(ids), std::move(edges));
}

// Bound data decides the alignment when there is any; otherwise it is that of the sample series
// for the instance's instrument.
Result<Alignment> source_alignment(const Definition& definition, const NodeInstance& instance,
                                   const BoundValues& bound) {
  if (auto found = bound.find(instance.id); found != bound.end()) return found->second.signature().alignment;
  auto resolved = resolve_params(definition.params, instance.params);
  if (!resolved) return wrapped(std::move(resolved).error(), instance.id);
  auto instrument = resolved->find("instrument");
  bool is_text = instrument != resolved->end() && instrument->second.is_string();
  // get_ref throws if the value is not a string, so it is called only after is_text has confirmed
  // one.
  VELMAR_TRY(Series series, sample_price_series(is_text ? instrument->second.get_ref<const std::string&>() : ""));
  return series.alignment;
}

// No price source, or several with different alignments, is not an error: the result is then
// empty, and only a node that needs the run's alignment fails on it later.
Result<std::optional<Alignment>> run_alignment_of(const Registry& registry, const std::vector<NodeInstance>& instances,
                                                  const BoundValues& bound) {
  std::vector<Alignment> distinct;
  for (const auto& instance : instances) {
    auto definition = registry.get(instance.kind);
    // An unknown kind is passed over here because Resolver::resolve looks it up again and reports
    // it.
    if (!definition || !is_price_source(**definition)) continue;
    VELMAR_TRY(Alignment alignment, source_alignment(**definition, instance, bound));
    if (std::ranges::find(distinct, alignment) == distinct.end()) distinct.push_back(std::move(alignment));
  }
  if (distinct.size() != 1) return std::optional<Alignment>();
  return std::optional<Alignment>(std::move(distinct.front()));
}

// Resolves the instances one by one in evaluation order, filling the signatures.
class Resolver {
 public:
  Resolver(const Registry& registry, bool strict, const BoundValues& bound, const std::optional<Alignment>& run)
      : registry_(registry), strict_(strict), bound_(bound), run_(run) {}

  // Records the instance's signature; a lenient resolution may leave it without one.
  Result<void> resolve(const NodeInstance& instance) {
    VELMAR_TRY(const Definition* definition, registry_.get(instance.kind));
    // Only the outcome of this check is used; infer_output later receives the instance's
    // parameters as given.
    auto resolved = resolve_params(definition->params, instance.params);
    if (!resolved) return wrapped(std::move(resolved).error(), instance.id);
    VELMAR_CHECK(check_ports(*definition, instance));
    VELMAR_TRY(SignatureMap inputs, input_signatures(instance));
    VELMAR_TRY(std::optional<ValueSignature> signature, output_signature(*definition, instance, inputs));
    if (signature) signatures_.emplace(instance.id, std::move(*signature));
    return {};
  }

  SignatureMap take_signatures() && { return std::move(signatures_); }

 private:
  // Checks only that connected ports are declared; a declared port left unconnected shows up later
  // as an incomplete input count.
  static Result<void> check_ports(const Definition& definition, const NodeInstance& instance) {
    bool known = std::ranges::all_of(instance.inputs, [&](const auto& entry) {
      return std::ranges::any_of(definition.inputs, [&](const PortContract& p) { return p.id == entry.first; });
    });
    if (!known) return fail("unknown_port", instance.id);
    return {};
  }

  Result<SignatureMap> input_signatures(const NodeInstance& instance) const {
    SignatureMap out;
    // Sources come earlier in evaluation order, so one missing from signatures_ was left
    // unresolved, not merely not reached yet. Lenient resolution drops the port, which makes this
    // instance incomplete too.
    for (const auto& [port, source] : instance.inputs) {
      auto found = signatures_.find(source);
      if (found != signatures_.end()) {
        out.emplace(port, found->second);
      } else if (strict_) {
        return fail(CodedError::make_owned("unknown_input", "Connect the required inputs of " + source + " first."));
      }
    }
    return out;
  }

  Result<std::optional<ValueSignature>> output_signature(const Definition& definition, const NodeInstance& instance,
                                                         const SignatureMap& inputs) const {
    if (auto found = bound_.find(instance.id); found != bound_.end()) return found->second.signature();
    // Comparing counts is enough because check_ports has confirmed the connected names and a map
    // holds each once. A two-input node with only "left" connected gives 1 against 2; a source
    // without inputs gives 0 against 0 and is complete.
    const bool complete = inputs.size() == definition.inputs.size();
    // Handled apart because the result depends on the run's alignment, which infer_output is not
    // given.
    if (complete && has_operation(definition, Operation::align_to_run)) {
      return back_to_run_signature(definition, instance, inputs);
    }
    if (complete) {
      auto out = infer_output(registry_, instance.kind, inputs, instance.params);
      if (!out) return wrapped(std::move(out).error(), instance.id);
      return std::move(*out);
    }
    if (!strict_) return std::optional<ValueSignature>();
    if (has_operation(definition, Operation::world_series)) {
      return wrapped(CodedError::make("world_data",
                                      "A World data series with no connected series takes the candles of an Engine "
                                      "run, so it has values only there."),
                     instance.id);
    }
    return fail(
        CodedError::make_owned("missing_input", instance.id + " needs all required inputs before calculation."));
  }

  Result<std::optional<ValueSignature>> back_to_run_signature(const Definition& definition,
                                                              const NodeInstance& instance,
                                                              const SignatureMap& inputs) const {
    auto series = inputs.find("series");
    if (series == inputs.end()) return fail("missing_input", instance.id);
    // The output keeps the unit and shape of the incoming series; only its alignment is replaced
    // by the run's.
    ValueSignature out = series->second;
    auto run = check_back_to_run(out.alignment, run_);
    if (!run) return wrapped(std::move(run).error(), instance.id);
    out.alignment = std::move(*run);
    VariableBindings bindings;
    // Called for its check alone; the bindings are discarded. front() is valid because the inputs
    // are complete and contain "series", so the definition declares at least one.
    auto unified = unify_port(bindings, definition.inputs.front(), series->second);
    if (!unified) return wrapped(std::move(unified).error(), instance.id);
    return out;
  }

  const Registry& registry_;
  const bool strict_;
  const BoundValues& bound_;
  const std::optional<Alignment>& run_;
  SignatureMap signatures_;
};

}  // namespace

Result<ExecutionPlan> resolve_graph(const Registry& registry, const std::vector<NodeInstance>& instances, bool strict,
                                    const BoundValues& bound) {
  for (const auto& [id, value] : bound) VELMAR_CHECK(check_binding(registry, instances, id, value));
  if (instances.size() > kMaxInstances) return fail("size_limit", "A calculation plan is limited to 2,000 instances.");
  VELMAR_TRY(std::vector<std::string> order, evaluation_order(instances));
  VELMAR_TRY(std::optional<Alignment> run_alignment, run_alignment_of(registry, instances, bound));
  std::map<std::string_view, const NodeInstance*> by_id;
  // The keys are views into the caller's instances, which stay unmoved while the map is in use.
  // Ids are unique by now, since evaluation_order refuses duplicates.
  for (const auto& instance : instances) by_id.emplace(instance.id, &instance);
  Resolver resolver(registry, strict, bound, run_alignment);
  std::vector<NodeInstance> ordered;
  ordered.reserve(instances.size());
  for (const auto& id : order) {
    const NodeInstance& instance = *by_id.at(id);
    VELMAR_CHECK(resolver.resolve(instance));
    ordered.push_back(instance);
  }
  // Braced initialisers run left to right, so run_alignment is moved out while the resolver still
  // refers to it. That is harmless because take_signatures reads only the signatures.
  return ExecutionPlan{
      std::move(ordered), std::move(run_alignment), registry, std::move(resolver).take_signatures(), bound, {}};
}

Result<ExecutionPlan> resolve_graph_unbound(const Registry& registry, const std::vector<NodeInstance>& instances,
                                            bool strict) {
  return resolve_graph(registry, instances, strict, {});
}

}  // namespace velmar::composition
