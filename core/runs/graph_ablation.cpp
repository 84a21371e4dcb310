/*
 * Runs a strategy once whole and prepares one variant per removable part: each entry condition,
 * exit condition and risk rule. ablation_run compiles the whole graph first, because the
 * candidates are found from its compiled entry and exit sources, and then compiles a reduced copy
 * for each condition. A risk rule gets no compiled copy; its candidate carries only the rule. A
 * condition that cannot be removed becomes a note in the plan, while a failure on the whole graph
 * fails the run. The plan, its notes and one shared first bar then go to finish_ablation with the
 * base report.
 */
#include "runs/graph_ablation.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "composition/official_definitions.hpp"
#include "runs/ablation.hpp"
#include "runs/ablation_graph.hpp"
#include "runs/ablation_risk_rules.hpp"
#include "runs/backtest_report.hpp"
#include "editor/condition_labels.hpp"
#include "strategy/source_binding.hpp"

namespace velmar::runs {

using support::Json;
using support::Result;

namespace {

// Which decision a condition takes part in; one under both trees gets a single candidate with
// entry_and_exit.
enum class Role { entry, exit, entry_and_exit };

struct ConditionCandidate {
  std::string node_id;
  Role role;
};

// The result points into graph.nodes, so it is valid only while the graph is alive and its nodes
// are unchanged. Null when no node has the id.
const strategy::GraphNode* find_node(const strategy::GraphDocument& graph, std::string_view id) {
  const auto found = std::find_if(graph.nodes.begin(), graph.nodes.end(), [&](const strategy::GraphNode& n) { return n.id == id; });
  return found == graph.nodes.end() ? nullptr : &*found;
}

// Accepts the null that find_node gives for an unknown id and answers false.
bool is_gate(const strategy::GraphNode* node) { return node != nullptr && (node->kind == kAndKind || node->kind == kOrKind); }

std::vector<const strategy::GraphEdge*> inputs_by_port(const strategy::GraphDocument& graph, std::string_view id) {
  std::vector<const strategy::GraphEdge*> edges = edges_into_node(graph.edges, id);
  // The sort is stable, so edges into the same port keep the order edges_into_node gave them and
  // the text built from them does not vary.
  std::stable_sort(edges.begin(), edges.end(),
                   [](const strategy::GraphEdge* a, const strategy::GraphEdge* b) { return a->target_port < b->target_port; });
  return edges;
}

// A source's label, with the node feeding it when it has exactly one input ("RSI 14 ← Close").
std::string input_label(const strategy::GraphDocument& graph, const std::string& id, const editor::KindLabels& labels) {
  const std::vector<const strategy::GraphEdge*> inputs = edges_into_node(graph.edges, id);
  const strategy::GraphNode* node = find_node(graph, id);
  // Candles and price series nodes are named alone, even when something feeds them.
  const bool source = node != nullptr && (node->kind == strategy::kCandlesKind || node->kind == strategy::kPriceSeriesKind);
  if (inputs.size() != 1 || source) return editor::node_label(graph, id, labels);
  return editor::node_label(graph, id, labels) + " \u2190 " + editor::node_label(graph, inputs.front()->source, labels);
}

std::string condition_detail(const strategy::GraphDocument& graph, const std::string& id, const editor::KindLabels& labels) {
  // With a condition phrase, the detail is only the label of the node's kind, or empty when the
  // node or its kind is not found. Otherwise it lists the inputs in port order, separated by
  // commas.
  if (editor::condition_phrase(graph, id)) {
    const strategy::GraphNode* node = find_node(graph, id);
    const auto label = node == nullptr ? labels.end() : labels.find(node->kind);
    return label == labels.end() ? "" : label->second;
  }
  std::string out;
  for (const std::string& source : edge_sources(inputs_by_port(graph, id))) {
    if (!out.empty()) out += ", ";
    out += input_label(graph, source, labels);
  }
  return out;
}

std::string_view role_text(Role role) {
  switch (role) {
    case Role::entry:
      return "entry";
    case Role::exit:
      return "exit";
    case Role::entry_and_exit:
      return "entry_and_exit";
  }
  return "";
}

// is_whole_exit matters only for Role::exit: a condition that also decides entries keeps the
// shared wording even when it is the exit source itself.
std::string_view removal_text(Role role, bool is_whole_exit) {
  switch (role) {
    case Role::entry:
      return "Entries are decided without this condition.";
    case Role::entry_and_exit:
      return "Entries and exits are decided without this condition.";
    case Role::exit:
      break;
  }
  return is_whole_exit ? "No exit condition. Positions close only by risk rules or at the end of the data."
                       : "Exits are decided without this condition.";
}

// The entry leaves, then the exit leaves that are not entry leaves; notes a lone entry condition.
std::vector<ConditionCandidate> condition_candidates(const strategy::GraphDocument& graph, const CompiledBacktest& compiled,
                                                     const editor::KindLabels& labels, std::vector<std::string>& notes) {
  std::vector<std::string> entry_leaves;
  // Only an AND or OR at the entry offers leaves to remove. Any other source leaves entry_leaves
  // empty and is explained in a note.
  if (is_gate(find_node(graph, compiled.entry_source_id))) {
    collect_condition_leaves(graph, compiled.entry_source_id, entry_leaves);
  } else {
    notes.push_back("The entry has one condition (" + editor::node_label(graph, compiled.entry_source_id, labels) +
                    "). It is the strategy itself, so it is not removed.");
  }
  std::vector<std::string> exit_leaves;
  // Unlike the entry, a lone exit condition is collected too: without it, positions can still
  // close by risk rules or at the end of the data.
  if (compiled.exit_source_id) collect_condition_leaves(graph, *compiled.exit_source_id, exit_leaves);
  const auto in = [](const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  std::vector<ConditionCandidate> out;
  // Entry leaves a, b and exit leaves b, c give a as entry, b as entry_and_exit and c as exit, so
  // b is removed and measured once, not twice.
  for (const std::string& id : entry_leaves) out.push_back({id, in(exit_leaves, id) ? Role::entry_and_exit : Role::entry});
  for (const std::string& id : exit_leaves)
    if (!in(entry_leaves, id)) out.push_back({id, Role::exit});
  return out;
}

Json condition_descriptor(const strategy::GraphDocument& graph, const CompiledBacktest& compiled,
                          const ConditionCandidate& candidate, const editor::KindLabels& labels) {
  // exit_source_id is optional and, when empty, equals no id, so the whole-exit wording needs a
  // candidate that is itself the exit source.
  return Json{{"detail", condition_detail(graph, candidate.node_id, labels)},
              {"label", editor::node_label(graph, candidate.node_id, labels)},
              {"nodeId", candidate.node_id},
              {"removal", removal_text(candidate.role, compiled.exit_source_id == candidate.node_id)},
              {"role", role_text(candidate.role)},
              {"rule", nullptr}};
}

// Has the same keys as condition_descriptor, with nodeId null and rule set instead of the other
// way round, so both kinds fit in one list.
Json risk_descriptor(const RiskRuleCandidate& candidate) {
  return Json{{"detail", "Long entry"},
              {"label", candidate.label},
              {"nodeId", nullptr},
              {"removal", "This rule is off. The others still apply."},
              {"role", "risk_rule"},
              {"rule", risk_rule_value(candidate.rule)}};
}

// The graph without the condition, compiled; a note and no variant when that cannot be done.
std::optional<CompiledBacktest> compile_without(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                                const std::string& id, const datasets::Dataset& dataset,
                                                const strategy::WorldInputs* world, const editor::KindLabels& labels,
                                                std::vector<std::string>& notes) {
  const std::string label = editor::node_label(graph, id, labels);
  const std::optional<strategy::GraphDocument> copy = graph_without_condition(graph, id);
  if (!copy) {
    notes.push_back(label + " was not removed: it feeds both inputs of the same AND or OR.");
    return std::nullopt;
  }
  // The reduced graph goes through the same compile as the whole one. An error here costs only
  // this variant and ends up in the notes.
  auto compiled = compile_backtest(registry, *copy, dataset, world);
  if (!compiled) {
    notes.push_back(label + " was not removed: " + compiled.error().message);
    return std::nullopt;
  }
  return std::move(*compiled);
}

}  // namespace

Result<BacktestReport> ablation_run(const strategy::GraphDocument& graph, const datasets::Dataset& dataset,
                                    const strategy::BacktestSettings& settings, const strategy::EventCalendar* calendar,
                                    const strategy::WorldInputs* world) {
  VELMAR_TRY(const composition::Registry* official, composition::official_registry());
  const composition::Registry& registry = *official;
  VELMAR_TRY(const CompiledBacktest whole, compile_backtest(registry, graph, dataset, world));
  const editor::KindLabels labels = editor::catalog_kind_labels();
  // The plan holds a pointer to whole, so whole must outlive each use of the plan, including
  // finish_ablation.
  AblationPlan plan{&whole, {}, {}};
  const std::vector<ConditionCandidate> conditions = condition_candidates(graph, whole, labels, plan.notes);
  std::vector<Json> descriptors;
  // Filled in the order of conditions, so descriptors[k] belongs to conditions[k] in the loop that
  // moves them out below.
  for (const ConditionCandidate& c : conditions) descriptors.push_back(condition_descriptor(graph, whole, c, labels));
  const std::vector<RiskRuleCandidate> rules =
      risk_rule_candidates(whole.risk, editor::connected_level_text(graph, whole.entry_node_id, "stop", labels),
                           editor::connected_level_text(graph, whole.entry_node_id, "target", labels));
  // Tests the parts found, not the variants that compiled. When each condition found fails to be
  // removed, the notes give those reasons and not this one.
  if (conditions.empty() && rules.empty()) {
    plan.notes.push_back(
        "Nothing to remove: add a second condition with AND or OR, an exit condition or a risk rule to measure what "
        "each part contributes.");
  }
  for (std::size_t k = 0; k < conditions.size(); ++k) {
    auto variant = compile_without(registry, graph, conditions[k].node_id, dataset, world, labels, plan.notes);
    // A condition without a variant is left out of the candidates, and its descriptor is dropped
    // with it.
    if (variant) plan.candidates.push_back({std::move(descriptors[k]), std::move(variant), std::nullopt});
  }
  // Rules come after all conditions, which fixes the order of the components in the report.
  for (const RiskRuleCandidate& rule : rules) plan.candidates.push_back({risk_descriptor(rule), std::nullopt, rule.rule});

  // Needs the finished candidate list. The base report and finish_ablation get the same first bar,
  // so their results start at the same candle.
  const std::size_t first = shared_first_tradable_bar(plan, dataset.candles.size());
  VELMAR_TRY(BacktestReport report, backtest_report(registry, graph, dataset, settings, whole, first, calendar));
  return finish_ablation(std::move(report), plan, dataset, settings, calendar, first);
}

}  // namespace velmar::runs
