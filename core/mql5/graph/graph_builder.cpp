/*
 * Creates graph nodes on request, wires them and lays out the finished graph. place_node turns a
 * request into a text key and returns the node stored under it, if there is one; otherwise
 * check_node tests the params and input units and works out the unit of the output. That unit is
 * kept by node id, so the checks on a node rely on its sources having been placed first. Nodes and
 * edges gather in creation order until finish moves them out, after which the builder is spent.
 */
#include "mql5/graph/graph_builder.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

#include "composition/arithmetic_kinds.hpp"
#include "composition/resolve_params.hpp"
#include "mql5/graph/number_texts.hpp"
#include "strategy/strategy_nodes.hpp"

namespace velmar::mql5 {
namespace {

using composition::Definition;
using composition::PortContract;
using composition::Unit;
using composition::UnitRule;
using support::Json;

using UnitBindings = std::map<std::string, Unit, std::less<>>;

// Title shared by the port checks and by a refused arithmetic step, which brings its own detail
// text.
constexpr std::string_view kDifferentUnits = "Values with different units";

FindingText unit_mismatch() {
  return finding_new(kDifferentUnits,
                     "VELMAR adds, subtracts and compares values of the same unit only, such as two prices. A price "
                     "and an RSI, or a price and a volume, do not mix.");
}

// These kinds are treated apart in two places: check_node takes their params as given without
// asking the registry, and finish moves them to the last column.
bool is_strategy_kind(std::string_view kind) {
  return kind == strategy::kLongEntryKind || kind == strategy::kLongExitKind;
}

// Kind, params and inputs as one JSON text: names, values with their JSON types and order all
// stay apart. The translator's texts are its own, so the replacement of ill-formed UTF-8 never
// merges two requests.
std::string node_key(std::string_view kind, const NodeParams& params, const NodeInputs& inputs) {
  // The lists stay arrays of pairs, so the same params in another order make another key. A price
  // series request reads ["official.price_series@1",[["timeframe","run"]],[]].
  Json named_params = Json::array();
  for (const auto& [name, value] : params) named_params.push_back(Json::array({name, value}));
  Json wired_inputs = Json::array();
  for (const auto& [port, source] : inputs) wired_inputs.push_back(Json::array({port, source}));
  return Json::array({std::string(kind), std::move(named_params), std::move(wired_inputs)})
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The first number among the params that has no JSON value.
const double* first_non_finite(const NodeParams& params) {
  for (const auto& [name, value] : params) {
    // get_ptr gives null for a value not stored as a float, so texts and integers are passed over.
    // The result points into `params` and is valid only as long as they are.
    if (const auto* number = value.get_ptr<const Json::number_float_t*>(); number && !std::isfinite(*number)) {
      return number;
    }
  }
  return nullptr;
}

// Goes through the ports in the definition's order and fills `bindings`, which output_unit reads
// afterwards. A port without a wire, or with a source whose unit is not recorded, is passed over
// and binds nothing.
StepOutcome<void> check_input_units(const Definition& definition, const NodeInputs& inputs,
                                    const std::unordered_map<std::string, Unit>& node_units, UnitBindings& bindings) {
  for (const PortContract& port : definition.inputs) {
    const auto given = std::ranges::find(inputs, port.id, &NodeInputs::value_type::first);
    if (given == inputs.end()) continue;
    const auto known = node_units.find(given->second);
    if (known == node_units.end()) continue;
    const Unit& unit = known->second;
    switch (port.unit.kind()) {
      case UnitRule::Kind::variable: {
        // A variable takes whatever unit comes first, so a signal has to be turned away before it
        // can be bound.
        if (unit.is(Unit::Kind::signal)) {
          return refused("A condition used as a number",
                         "A true or false condition cannot be added, multiplied, averaged or compared with a number.");
        }
        // The first port with a variable fixes its unit, and later ports with the same variable
        // must match: after a price, an RSI is refused. Ports with different variables may carry
        // different units.
        const auto [bound, fresh] = bindings.try_emplace(port.unit.variable_name(), unit);
        if (!fresh && bound->second != unit) return std::unexpected(unit_mismatch());
        break;
      }
      case UnitRule::Kind::price:
        // Only the kind counts here, so the currency is not compared; the other two rules compare
        // the whole unit.
        if (!unit.is(Unit::Kind::price)) return std::unexpected(unit_mismatch());
        break;
      case UnitRule::Kind::exact:
        if (unit != port.unit.unit()) return std::unexpected(unit_mismatch());
        break;
    }
  }
  return {};
}

// Tries the sources of a unit in turn: the rule itself, the unit an input bound to the same
// variable, the result of an arithmetic operation, and last a price in the quote currency. It has
// to run after check_input_units.
StepOutcome<Unit> output_unit(const Definition& definition, const UnitBindings& bindings) {
  const UnitRule& rule = definition.output.unit;
  switch (rule.kind()) {
    case UnitRule::Kind::exact:
      return rule.unit();
    case UnitRule::Kind::price:
      return Unit::price(std::string(kQuoteCurrency));
    case UnitRule::Kind::variable:
      break;
  }
  if (const auto bound = bindings.find(rule.variable_name()); bound != bindings.end()) return bound->second;
  const composition::Primitive* primitive = definition.body.primitive();
  const auto* op = primitive ? std::get_if<composition::ArithmeticOp>(&primitive->sub_operation()) : nullptr;
  const Unit* left = input_unit_by_port(bindings, "L");
  const Unit* right = input_unit_by_port(bindings, "R");
  // Deriving a unit takes an arithmetic primitive and the units of both operands; if one of these
  // is absent, the quote price below is used.
  if (op != nullptr && left != nullptr && right != nullptr) {
    auto unit = composition::arithmetic_unit(*op, *left, *right);
    if (!unit) return refused(kDifferentUnits, unit.error().message);
    return *std::move(unit);
  }
  return Unit::price(std::string(kQuoteCurrency));
}

}  // namespace

GraphBuilder::GraphBuilder(const composition::Registry& registry, TimeframeArg timeframe)
    : timeframe_(std::move(timeframe)), registry_(&registry) {}

StepOutcome<GraphBuilder::CheckedNode> GraphBuilder::check_node(std::string_view kind, const NodeParams& params,
                                                                const NodeInputs& inputs) const {
  // Comes first because JSON has no number for infinity or NaN, and the params end up in the graph
  // document.
  if (const double* number = first_non_finite(params)) return std::unexpected(non_finite_refusal(*number));
  composition::ParamValues given;
  // A name given twice keeps its last value.
  for (const auto& [name, value] : params) given.insert_or_assign(name, value);
  if (is_strategy_kind(kind)) return CheckedNode{Json(given), Unit::signal()};

  auto definition = registry_->get(kind);
  if (!definition) return refused("A node VELMAR does not have", definition.error().message);
  const Definition& d = **definition;
  auto resolved = composition::resolve_params(d.params, given);
  if (!resolved) {
    return refused("A setting " + d.label + " does not accept",
                   resolved.error().message + " VELMAR's node takes other values.");
  }
  UnitBindings bindings;
  VELMAR_CHECK(check_input_units(d, inputs, node_units_, bindings));
  VELMAR_TRY(Unit unit, output_unit(d, bindings));
  // The node stores the resolved params, while its key holds the requested ones. Requests written
  // differently thus stay separate nodes even if they resolve alike.
  return CheckedNode{Json(*std::move(resolved)), std::move(unit)};
}

StepOutcome<std::string> GraphBuilder::place_node(std::string_view kind, const NodeParams& params,
                                                  const NodeInputs& inputs) {
  std::string key = node_key(kind, params, inputs);
  // A repeated request ends here without a second check, since a key is stored only after its node
  // has passed.
  if (const auto known = known_nodes_.find(key); known != known_nodes_.end()) return known->second;
  VELMAR_TRY(CheckedNode checked, check_node(kind, params, inputs));

  // Ids count from 1 in creation order, so after three nodes comes mql-4. The refusals all lie
  // above this line, so a refused request uses up no number and leaves no edges.
  std::string id = "mql-" + std::to_string(nodes_.size() + 1);
  nodes_.push_back(strategy::GraphNode{id, std::string(kind), 0.0, 0.0, std::move(checked.params)});
  for (const auto& [port, source] : inputs) {
    // Edge numbers run through the whole graph and do not restart at each node.
    edges_.push_back(strategy::GraphEdge{"mql-e" + std::to_string(edges_.size() + 1), source, "value", id, port});
  }
  known_nodes_.emplace(std::move(key), id);
  node_units_.emplace(id, std::move(checked.unit));
  return id;
}

// An unordered_map does not move its elements when it grows, so the pointer stays valid while more
// nodes are placed.
const Unit* GraphBuilder::unit_of(const std::string& node) const {
  const auto known = node_units_.find(node);
  return known != node_units_.end() ? &known->second : nullptr;
}

strategy::GraphDocument GraphBuilder::finish() && {
  // A node's column is one more than the largest column of the sources already placed.
  std::unordered_map<std::string, std::size_t> column_of;
  std::unordered_map<std::string, std::vector<const strategy::GraphEdge*>> edges_into;
  // The pointers hold because edges_ is not changed until it is moved out at the end.
  for (const strategy::GraphEdge& edge : edges_) edges_into[edge.target].push_back(&edge);
  std::size_t last_column = 0;
  for (const strategy::GraphNode& node : nodes_) {
    std::size_t column = 0;
    // Sources in columns 0 and 2 put the node in column 3; a node without inputs stays in column
    // 0.
    for (const strategy::GraphEdge* edge : edges_into[node.id]) {
      if (const auto source = column_of.find(edge->source); source != column_of.end()) {
        column = std::max(column, source->second + 1);
      }
    }
    column_of.emplace(node.id, column);
    last_column = std::max(last_column, column);
  }

  std::unordered_map<std::size_t, std::size_t> rows_used;
  for (strategy::GraphNode& node : nodes_) {
    // This needs a second pass, because the last column is known only once the first is done. If
    // the entry came out at column 2 and the exit at 4, both stand in column 4.
    const std::size_t column = is_strategy_kind(node.kind) ? last_column : column_of.at(node.id);
    // Rows count from 0 within a column, in creation order. The second node in column 2 gets x = 2
    // * 300 + 80 = 680 and y = 170 + 80 = 250.
    const std::size_t row = rows_used[column]++;
    node.x = static_cast<double>(column) * 300.0 + 80.0;
    node.y = static_cast<double>(row) * 170.0 + 80.0;
  }
  return strategy::GraphDocument{1, std::move(nodes_), std::move(edges_), strategy::Viewport{0.0, 0.0, 1.0}};
}

TranslatedPart add_difference_note(TranslatedPart part, std::string_view note) {
  // The flag is set even when the note is already there; only the text is kept from repeating.
  part.different = true;
  if (std::ranges::find(part.notes, note) == part.notes.end()) part.notes.emplace_back(note);
  return part;
}

}  // namespace velmar::mql5
