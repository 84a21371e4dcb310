/*
 * Assembles the editor's catalog as one JSON object. It starts from the prototype's base catalog,
 * appends the market reference, the registry's official definitions and the strategy nodes, then
 * sets the category and group lists. Registry definitions are translated port by port and param by
 * param, while the other entries arrive as finished JSON. The order of the appends is the order of
 * the nodes that callers see.
 */
#include "editor/node_catalog.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "composition/definition.hpp"
#include "composition/official_definitions.hpp"
#include "editor/prototype_node.hpp"
#include "strategy/strategy_nodes.hpp"

namespace velmar::editor {
namespace {

using composition::Definition;
using composition::PortContract;

// Nodes refer to a category by its id, the first of each pair; the label is display text. An array
// of pairs keeps this display order, which a JSON object would lose by sorting its keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kCategories{{
    {"data", "Data and prototypes"},
    {"operation", "Operations"},
    {"indicator", "Indicators"},
    {"logic", "Conditions"},
    {"timeframe", "Time and timeframes"},
    {"simulation", "Backtest"},
}};

constexpr std::array<std::string_view, 5> kGroups{
    "Moving averages", "Trend", "Momentum and oscillators", "Volatility and statistics", "Volume",
};

// Registry kinds without this prefix, such as those starting with "math.", stay out of the
// catalog.
constexpr std::string_view kExecutablePrefix = "official.";

nlohmann::json categories() {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [id, label] : kCategories) out.push_back({{"id", id}, {"label", label}});
  return out;
}

nlohmann::json groups() {
  nlohmann::json out = nlohmann::json::array();
  for (std::string_view group : kGroups) out.push_back(group);
  return out;
}

// Has no ports or params, so nothing can be wired to it. The flags mark it as not executable and
// hidden from the library.
nlohmann::json market_reference_entry() {
  return {{"kind", "market.symbol_reference@1"},
          {"label", "Market symbol"},
          {"category", "data"},
          {"description", "An instrument identity for organizing a Strategy. This reference has no calculation output."},
          {"inputs", nlohmann::json::array()},
          {"outputs", nlohmann::json::array()},
          {"params", nlohmann::json::array()},
          {"executable", false},
          {"marketReference", true},
          {"hiddenFromLibrary", true}};
}

// The condition test comes first, so an exact signal unit wins over the shape. The rule's kind is
// checked before its unit is read, so unit() is called for exact rules only. Whatever is neither a
// condition nor candles counts as a series: cross_above's output is "condition", atr's input
// "candles" and rsi's input "series".
std::string_view port_type(const PortContract& port) {
  using composition::UnitRule;
  if (port.unit.kind() == UnitRule::Kind::exact && port.unit.unit() == composition::Unit::signal()) return "condition";
  if (port.shape == composition::Shape::candles) return "candles";
  return "series";
}

nlohmann::json catalog_port(const PortContract& port) {
  nlohmann::json out = {{"id", port.id}, {"label", port.id}, {"type", port_type(port)}};
  // Written only when true, so a reader must take a missing key as a required port.
  if (port.optional) out["optional"] = true;
  return out;
}

nlohmann::json registry_entry(const Definition& definition) {
  nlohmann::json inputs = nlohmann::json::array();
  for (const PortContract& port : definition.inputs) inputs.push_back(catalog_port(port));
  nlohmann::json params = nlohmann::json::array();
  for (const auto& param : definition.params) params.push_back(param.to_value());
  return {{"kind", definition.kind},
          {"label", definition.label},
          {"category", definition.category},
          {"description", definition.summary},
          {"inputs", std::move(inputs)},
          {"outputs", nlohmann::json::array({catalog_port(definition.output)})},
          {"params", std::move(params)},
          {"executable", true},
          {"documentation", definition.docs.to_value()},
          {"preview", definition.preview ? definition.preview->to_value() : nlohmann::json(nullptr)},
          {"group", definition.group ? nlohmann::json(*definition.group) : nlohmann::json(nullptr)}};
}

}  // namespace

support::Result<nlohmann::json> node_catalog() {
  nlohmann::json catalog = prototype_node_definition();
  VELMAR_TRY(const composition::Registry* registry, composition::official_registry());
  nlohmann::json& nodes = catalog["nodes"];
  nodes.push_back(market_reference_entry());
  for (const Definition& definition : registry->definitions()) {
    if (definition.kind.starts_with(kExecutablePrefix)) nodes.push_back(registry_entry(definition));
  }
  for (nlohmann::json& strategy_entry : strategy::strategy_node_definitions()) nodes.push_back(std::move(strategy_entry));
  // Replaces the single "Prototype" category that came with the base catalog; "groups" is a new
  // key.
  catalog["categories"] = categories();
  catalog["groups"] = groups();
  return catalog;
}

}  // namespace velmar::editor
