// Explorer, environment and canvas-calculation commands.
#include "app/commands/areas.hpp"
#include "app/states/explorer_state.hpp"
#include "editor/calculation_preview.hpp"
#include "editor/connection_check.hpp"

namespace velmar::app {
namespace {

// A graph record argument (a document or one connection); one that does not read is refused like
// any other argument.
template <class T, auto read, const char* expecting>
struct graph_record {
  // Names the argument in the page's JSON and again in the refusal text.
  std::string_view key;
  using value_type = T;
  [[nodiscard]] Result<T> decode(const Args& args) const {
    // A missing key returns from here, so `read` only sees a value that is present. The outer
    // parentheses are needed because the comma inside the braces would otherwise split the macro's
    // arguments.
    VELMAR_TRY(const nlohmann::json value, (record{key, expecting}.decode(args)));
    auto decoded = read(value);
    // The reader knows only the value, so the key and command are added here: `nodes` sent as 1 is
    // answered as "invalid args `graph` for command `environment_save`: invalid type: integer `1`,
    // expected a sequence".
    if (!decoded) return std::unexpected(args.invalid(key, decoded.error().message));
    return std::move(*decoded);
  }
};
// A string literal cannot be a template argument, so the expected-type texts live in named arrays
// with static storage.
constexpr char graph_document_struct[] = "struct GraphDocument";
constexpr char graph_edge_struct[] = "struct GraphEdge";
using graph_document = graph_record<strategy::GraphDocument, strategy::read_graph_document, graph_document_struct>;
using graph_edge = graph_record<strategy::GraphEdge, strategy::read_graph_edge, graph_edge_struct>;

// An item kind argument: "folder" or "environment".
struct item_kind {
  std::string_view key;
  using value_type = ItemKind;
  [[nodiscard]] Result<ItemKind> decode(const Args& args) const {
    // Taken as any JSON value, so that the wording for a wrong kind comes from read_item_kind:
    // `Folder` is refused as an unknown variant because case counts.
    VELMAR_TRY(const nlohmann::json value, (any_value{key}.decode(args)));
    auto kind = read_item_kind(value);
    if (!kind) return std::unexpected(args.invalid(key, kind.error().message));
    return *kind;
  }
};

// The store's answer written by `write` (a value -> ExplorerResult<text>), or its failure text.
template <class T, class Write>
Answer written(std::expected<T, std::string> result, Write write) {
  // The store's failure is already text and passes through unchanged; a failure of `write` is
  // turned into text with display().
  if (!result) return std::unexpected(std::move(result).error());
  auto text = write(*result);
  if (!text) return std::unexpected(text.error().display());
  return JsonText{std::move(*text)};
}

Answer item_answer(std::expected<Item, std::string> item) { return written(std::move(item), item_text); }

Answer explorer_list(ExplorerState* explorer) {
  return written(explorer->call([](Explorer& e) { return ExplorerResult<std::vector<Item>>(e.explorer_list()); }),
                 items_text);
}

// An absent or null parent creates the item at the top level.
Answer explorer_create(ExplorerState* explorer, const std::optional<std::string>& parent, ItemKind kind,
                       const std::string& name) {
  return item_answer(explorer->call([&](Explorer& e) { return e.explorer_create(parent, kind, name); }));
}

Answer explorer_rename(ExplorerState* explorer, const std::string& id, const std::string& name) {
  return item_answer(explorer->call([&](Explorer& e) { return e.explorer_rename(id, name); }));
}

// An absent parent means the top level here, not "leave it where it is": sending the id alone
// takes an item out of its folder.
Answer explorer_move(ExplorerState* explorer, const std::string& id, const std::optional<std::string>& parent) {
  return item_answer(explorer->call([&](Explorer& e) { return e.explorer_move(id, parent); }));
}

Answer explorer_delete(ExplorerState* explorer, const std::string& id) {
  auto removed = explorer->call([&](Explorer& e) { return e.explorer_delete(id); });
  if (!removed) return std::unexpected(std::move(removed).error());
  return answer_json(*removed);
}

Answer environment_load(ExplorerState* explorer, const std::string& id) {
  return written(explorer->call([&](Explorer& e) { return e.environment_load(id); }),
                 [](const strategy::GraphDocument& graph) -> ExplorerResult<std::string> {
                   auto text = graph.to_json_text();
                   // A stored graph that cannot be written as JSON is reported as a damaged item.
                   if (!text) return std::unexpected(ExplorerError::damaged(text.error().text()));
                   return std::move(*text);
                 });
}

Answer environment_save(ExplorerState* explorer, const std::string& id, const strategy::GraphDocument& graph) {
  // Decoding has already settled the graph's shape. Refusals from here on, such as a newer format
  // number or an invalid viewport, carry no "invalid args" prefix.
  auto saved = explorer->call([&](Explorer& e) { return e.environment_save(id, graph); });
  if (!saved) return std::unexpected(std::move(saved).error());
  return answer_null();
}

Answer strategy_calculate(const strategy::GraphDocument& graph, const std::string& node_id) {
  // The graph comes from the page with the call, so a canvas can be calculated before it is saved.
  auto series = editor::calculate_node_preview(graph, node_id);
  if (!series) return std::unexpected(series.error().display());
  return answer_json(editor::series_to_value(*series));
}

Answer strategy_validate_connection(const strategy::GraphDocument& graph, const strategy::GraphEdge& edge) {
  if (auto checked = editor::validate_connection(graph, edge); !checked) return std::unexpected(checked.error().display());
  return answer_null();
}

}  // namespace

// The decoders after each body must follow the order of its parameters. That order also decides
// which refusal is answered when several arguments are wrong: the first one.
std::vector<Command> explorer_commands() {
  using enum ThreadClass;
  const state<ExplorerState> explorer;
  return {
      command("environment_load", task, environment_load, explorer, text{"id"}),
      command("environment_save", task, environment_save, explorer, text{"id"}, graph_document{"graph"}),
      command("explorer_list", task, explorer_list, explorer),
      command("explorer_create", task, explorer_create, explorer, optional_text{"parent"}, item_kind{"kind"},
              text{"name"}),
      command("explorer_rename", task, explorer_rename, explorer, text{"id"}, text{"name"}),
      command("explorer_move", task, explorer_move, explorer, text{"id"}, optional_text{"parent"}),
      command("explorer_delete", task, explorer_delete, explorer, text{"id"}),
      command("strategy_calculate", pool, strategy_calculate, graph_document{"graph"}, text{"nodeId"}),
      command("strategy_validate_connection", pool, strategy_validate_connection, graph_document{"graph"},
              graph_edge{"edge"}),
  };
}

}  // namespace velmar::app
