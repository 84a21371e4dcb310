/*
 * Keeps a constant table of the tools offered to an AI client and turns it into JSON descriptors.
 * A row holds the tool's texts and hint flags and points to arrays of properties and required
 * names. tool_descriptors walks the rows in order, and for each one fills the archive host into
 * the description, builds the input schema property by property and derives the annotation hints.
 * is_known_tool scans the same table, so the names that are announced and the names that are
 * accepted cannot drift apart. The table is constexpr, and the functions share no other state.
 */
#include "mcp/tools.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace velmar::mcp {
namespace {

using nlohmann::json;

// Selects the JSON type in property_schema. text and choice both become "string", and choice adds
// an "enum" list on top.
enum class Shape { text, choice, number, object };

// One input parameter of a tool. The views and the span own nothing, so they must point to
// literals or arrays that live as long as the program.
struct Property {
  std::string_view name;
  Shape shape;
  std::string_view description;  // empty: the schema has none
  // Read only when shape is choice. For other shapes, a list given here would not reach the
  // schema.
  std::span<const std::string_view> choices = {};
};

// One row of the table, filled by position, so the order of the fields matters. properties and
// required are copied into the schema independently of each other, so a name in required must be
// spelled exactly as in properties.
struct Tool {
  std::string_view name;
  std::string_view title;
  std::string_view description;
  std::span<const Property> properties;
  std::span<const std::string_view> required;
  bool read_only = false;
  bool destructive = false;
  bool open_world = false;  // also idempotent
};

// Copied as the first property of every tool that works on an environment, so a change to this
// text shows up in all their schemas.
constexpr Property environment{"environment", Shape::text,
                               "Environment id, or its exact name when unique. Edits open it in a tab so the owner "
                               "sees them."};
constexpr std::array<Property, 1> environment_only{environment};
constexpr std::array<std::string_view, 1> environment_required{"environment"};

constexpr std::array<Property, 1> create_properties{
    Property{"name", Shape::text, "Name shown in the explorer (1–80 characters)."}};
constexpr std::array<std::string_view, 1> create_required{"name"};

// x and y have an empty description, which leaves them with nothing but a type in the schema.
constexpr std::array<Property, 5> add_node_properties{
    environment,
    Property{"kind", Shape::text, "A kind from list_node_types, for example official.rsi@1."},
    Property{"params", Shape::object, "Parameter values by id."},
    Property{"x", Shape::number, ""},
    Property{"y", Shape::number, ""},
};
// params, x and y are left out, which makes them optional: the tool's description promises
// defaults and automatic placement.
constexpr std::array<std::string_view, 2> add_node_required{"environment", "kind"};

constexpr std::array<Property, 3> set_params_properties{
    environment,
    Property{"node", Shape::text, "Node id."},
    Property{"params", Shape::object, ""},
};
constexpr std::array<std::string_view, 3> set_params_required{"environment", "node", "params"};

constexpr std::array<Property, 4> connect_properties{
    environment,
    Property{"source", Shape::text, "Node id whose output is used."},
    Property{"target", Shape::text, "Node id that receives it."},
    Property{"target_port", Shape::text, "Input port id of the target, for example series, left, right or signal."},
};
constexpr std::array<std::string_view, 4> connect_required{"environment", "source", "target", "target_port"};

constexpr std::array<Property, 2> disconnect_properties{
    environment, Property{"connection", Shape::text, "Connection id from get_graph."}};
constexpr std::array<std::string_view, 2> disconnect_required{"environment", "connection"};

constexpr std::array<Property, 2> remove_node_properties{environment, Property{"node", Shape::text, "Node id."}};
constexpr std::array<std::string_view, 2> remove_node_required{"environment", "node"};

// Declared ahead of download_properties, whose interval entry keeps a span onto this array. The
// order here is the order of the "enum" list.
constexpr std::array<std::string_view, 7> intervals{"1m", "5m", "15m", "30m", "1h", "4h", "1d"};
constexpr std::array<Property, 4> download_properties{
    Property{"symbol", Shape::text, "Spot pair without separators, for example BTCUSDT or ETHBTC."},
    Property{"interval", Shape::choice, "", intervals},
    Property{"from", Shape::text, "First UTC day, YYYY-MM-DD (2017-07-01 or later)."},
    Property{"to", Shape::text, "Last UTC day, YYYY-MM-DD, included. At most yesterday."},
};
constexpr std::array<std::string_view, 4> download_required{"symbol", "interval", "from", "to"};

// Shared by run_backtest and run_ablation.
constexpr std::array<Property, 6> run_properties{
    environment,
    Property{"dataset", Shape::text, "Dataset id, or its file name when unique."},
    Property{"initial_capital", Shape::number, "Quote currency, 1 to 1e12. Default 10000."},
    Property{"fee_pct", Shape::number, "Per fill, 0 to 5. Default 0.1."},
    Property{"slippage_pct", Shape::number, "Per fill, 0 to 5. Default 0.05."},
    Property{"holdout_pct", Shape::number,
             "Share of the tradable candles, at the end, kept out as out-of-sample: 0 (off, default) or 10 to 50."},
};
// The four numeric settings are optional. Their ranges and defaults exist here only as description
// text, because property_schema writes no minimum, maximum or default.
constexpr std::array<std::string_view, 2> run_required{"environment", "dataset"};

// Stands for binance_archive_host in a description.
constexpr std::string_view archive_host_placeholder = "{archiveHost}";

// Row order is the order of the descriptors, and the tests address rows by index, so an inserted
// row shifts them. The trailing flags are read_only, destructive, open_world: "false, true" marks
// a destructive tool, "false, false, true" an open-world one. The size must match the rows: a
// larger number would compile and add rows with empty names, and is_known_tool would then accept
// an empty string.
constexpr std::array<Tool, 15> tools{{
    {"list_node_types", "List node types",
     "Every node kind that can be added: category, ports with their type (series = numbers, condition = "
     "true/false), parameters with ranges, and the formula. Read this before building.",
     {}, {}, true},
    {"list_environments", "List environments", "Strategy environments in the owner's explorer.", {}, {}, true},
    {"create_environment", "Create environment",
     "Creates an empty Strategy environment at the explorer root and opens it.", create_properties, create_required},
    {"open_environment", "Open environment",
     "Brings an environment to the owner's screen in a tab and returns its graph.", environment_only,
     environment_required},
    {"get_graph", "Get graph",
     "Nodes (id, kind, label, parameters, position) and connections of an environment, without changing what the "
     "owner sees.",
     environment_only, environment_required, true},
    {"add_node", "Add node",
     "Adds a node of an executable kind. Unspecified parameters take their defaults. Returns the new node id. "
     "Positions are canvas pixels. Omit them to place the node right of the existing ones.",
     add_node_properties, add_node_required},
    {"set_params", "Set parameters",
     "Changes some parameters of a node. The others keep their values. Values are validated against the node's "
     "ranges and steps.",
     set_params_properties, set_params_required},
    {"connect", "Connect",
     "Connects a node's output to an input of another node. Types must match and VELMAR validates units and time "
     "alignment exactly like the canvas. Returns the connection id.",
     connect_properties, connect_required},
    {"disconnect", "Disconnect", "Removes one connection.", disconnect_properties, disconnect_required, false, true},
    {"remove_node", "Remove node", "Removes a node and its connections. The owner can undo it.",
     remove_node_properties, remove_node_required, false, true},
    {"undo", "Undo", "Undoes the last change in the environment, whoever made it.", environment_only,
     environment_required, false, true},
    {"list_datasets", "List datasets",
     "Candle datasets already in VELMAR (downloaded from Binance or imported by the owner): symbol, interval, "
     "number of candles, date range and source.",
     {}, {}, true},
    {"download_binance_data", "Download Binance data",
     "Downloads spot candles for whole UTC days from Binance's public archive ({archiveHost}), checks every file "
     "against the SHA-256 Binance publishes, and imports them as a dataset for run_backtest. Data ends yesterday "
     "(UTC). At most 100,000 candles: about 69 days at 1m, 2 years at 15m, 11 years at 1h. Gaps in Binance's data "
     "are reported, never filled. Downloading the same range again reuses the existing dataset. If a long download "
     "times out, call list_datasets, because it may have finished.",
     download_properties, download_required, false, false, true},
    {"run_backtest", "Run backtest",
     "Simulates the environment's Long entry/exit strategy on a dataset (long only, conditions read at each close, "
     "orders at the next open, fee and slippage on every fill). Returns the metrics, the buy-and-hold benchmark "
     "over the same candles and the first trades. With holdout_pct, the last part of the candles is kept out of the "
     "metrics, and results on that part are never returned to AI tools. When the owner set an AI data cutoff, only "
     "candles that closed before it are used, whatever the dataset or settings. The result also appears in the "
     "owner's Engine panel. It is a historical simulation, not a forecast.",
     run_properties, run_required},
    {"run_ablation", "Run ablation",
     "Measures what each part of the strategy contributes: runs the whole strategy, then again without each "
     "condition joined by AND or OR, without a direct exit condition, and without each active risk rule, all on "
     "the same candles. A single entry condition is the strategy itself and is not removed. Returns the whole "
     "strategy, one row per removed part with its contribution to return in percentage points, and notes. With "
     "holdout_pct, only the in-sample candles are used. The owner's AI data cutoff applies as in run_backtest. The "
     "result also appears in the owner's Engine panel.",
     run_properties, run_required},
}};

// Builds the schema of one parameter in steps: type first, then the allowed values, then the
// description. For example, interval gives type "string" with seven enum values and no
// description.
json property_schema(const Property& property) {
  json schema = json::object();
  switch (property.shape) {
    case Shape::text:
    case Shape::choice:
      schema["type"] = "string";
      break;
    case Shape::number:
      schema["type"] = "number";
      break;
    case Shape::object:
      schema["type"] = "object";
      // The keys inside such an object are left open, unlike those at the top level of the input,
      // which input_schema closes.
      schema["additionalProperties"] = true;
      break;
  }
  // A separate step because the switch handles choice together with text.
  if (property.shape == Shape::choice) {
    json choices = json::array();
    for (const std::string_view choice : property.choices) choices.push_back(choice);
    schema["enum"] = choices;
  }
  // An empty text means that the key is absent, not that it holds an empty string.
  if (!property.description.empty()) schema["description"] = property.description;
  return schema;
}

// Combines the property schemas with the required names. nlohmann::json sorts object keys, so
// properties come out alphabetically, while the required array keeps the order of the table.
json input_schema(const Tool& tool) {
  json properties = json::object();
  for (const Property& property : tool.properties) properties[std::string(property.name)] = property_schema(property);
  // Starting from explicit empty containers makes a tool without parameters yield {} and []
  // instead of null.
  json required = json::array();
  for (const std::string_view name : tool.required) required.push_back(name);
  // additionalProperties is false, so the schema admits no argument names beyond the listed ones.
  return json{{"type", "object"}, {"properties", properties}, {"required", required}, {"additionalProperties", false}};
}

// Copies the text, since the table is constant, and puts the real host in place of the
// placeholder. Only the first occurrence is replaced; a text without one comes back unchanged.
std::string description(const Tool& tool) {
  std::string text(tool.description);
  if (const auto at = text.find(archive_host_placeholder); at != std::string::npos) {
    // The 13 characters of "{archiveHost}" give way to the 19 of the host name, so the text grows
    // by 6.
    text.replace(at, archive_host_placeholder.size(), binance_archive_host);
  }
  return text;
}

// Four hints come from three flags: idempotentHint is true when the tool is read-only or
// open-world. download_binance_data, with flags false, false, true, therefore reports readOnlyHint
// false but idempotentHint true. Flags left at their default are still written out as false.
json tool_descriptor(const Tool& tool) {
  return json{
      {"name", tool.name},
      {"title", tool.title},
      {"description", description(tool)},
      {"inputSchema", input_schema(tool)},
      {"annotations",
       {{"readOnlyHint", tool.read_only},
        {"destructiveHint", tool.destructive},
        {"idempotentHint", tool.read_only || tool.open_world},
        {"openWorldHint", tool.open_world}}},
  };
}

}  // namespace

json tool_descriptors() {
  json descriptors = json::array();
  for (const Tool& tool : tools) descriptors.push_back(tool_descriptor(tool));
  return descriptors;
}

// Compares whole names in a linear scan, without trimming or case folding. An empty name fails
// because no row has one.
bool is_known_tool(std::string_view name) {
  return std::ranges::any_of(tools, [name](const Tool& tool) { return tool.name == name; });
}

}  // namespace velmar::mcp
