#pragma once
// The saved strategy graph: its record, its two JSON forms, its reader and its structural check.
//   VELMAR_TRY(GraphDocument g, read_graph_document(args["graph"]));   // object or array form
//   std::string text = g.serialize();   // {"formatVersion":1,"nodes":[],"edges":[],"viewport":{...}}
//   if (auto problem = check_graph_document(g)) return "invalid graph: " + *problem;
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "support/json_decode.hpp"

namespace velmar::strategy {

// The params key that holds the editor's look of a node; it never reaches the graph language.
inline constexpr std::string_view kAppearanceKey = "__appearance";

struct GraphNode {
  std::string id;
  // Pinned kind id.
  std::string kind;
  double x = 0;
  double y = 0;
  // A JSON object: param id -> value, plus editor keys, kept as given.
  support::Json params = support::Json::object();

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const GraphNode&, const GraphNode&) = default;
};

struct GraphEdge {
  std::string id;
  std::string source;
  std::string source_port;
  std::string target;
  std::string target_port;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

struct Viewport {
  double x = 0;
  double y = 0;
  double zoom = 1;

  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct GraphDocument {
  std::uint32_t format_version = 1;
  std::vector<GraphNode> nodes;
  std::vector<GraphEdge> edges;
  Viewport viewport;

  // Compact text in field order; floats keep a fraction part, non-finite ones are null.
  [[nodiscard]] std::string serialize() const;
  // The same text, or the writer's error for a text that is not UTF-8 (a document built in code;
  // one that was read from JSON always writes).
  [[nodiscard]] support::JsonResult<std::string> to_json_text() const;
  // The same fields as a JSON value (keys then come out in byte order), a report's "graphSnapshot".
  [[nodiscard]] support::Json to_value() const;
  friend bool operator==(const GraphDocument&, const GraphDocument&) = default;
};

// Reads a document in object or array form (its records too); the first refusal is the result.
struct GraphDocumentReader {
  using value_type = GraphDocument;
  [[nodiscard]] support::decode::DecodeResult<GraphDocument> read(const support::Json& value,
                                                                  const support::decode::DecodeContext& cx) const;
};
inline constexpr GraphDocumentReader graph_document_reader{};

[[nodiscard]] support::decode::DecodeResult<GraphDocument> read_graph_document(const support::Json& value);
// Reads one connection in object or array form, as the documents hold them.
[[nodiscard]] support::decode::DecodeResult<GraphEdge> read_graph_edge(const support::Json& value);

// Unique node ids, finite positions, unique edge ids, edges between existing nodes, a usable
// viewport; the first failure's detail text ("duplicate node: a").
[[nodiscard]] std::optional<std::string> check_graph_document(const GraphDocument& graph);

}  // namespace velmar::strategy
