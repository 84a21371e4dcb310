/*
 * Converts a strategy graph of nodes, edges and a viewport from and to JSON, and checks that a
 * graph is consistent. Decoding settles fields and types only; check_graph_document is the
 * separate step for ids, edge ends and finite numbers. Output goes either through a writer
 * straight to text or into a JSON tree, and both ways turn a non-finite number into null. A new
 * field therefore has to be added to its reader, its text output and its to_value.
 */
#include "strategy/graph_document.hpp"

#include <cmath>
#include <set>
#include <string_view>

#include "support/json_writer.hpp"

namespace velmar::strategy {

namespace decode = support::decode;
using support::Json;

namespace {

// Unknown keys are ignored; a key given twice keeps its later value.
constexpr decode::KeyPolicy kLenient{decode::UnknownKeys::ignore, decode::DuplicateFields::last_wins};

const auto& viewport_reader() {
  static const auto reader = decode::record<Viewport>(
      "Viewport", kLenient, decode::field("x", &Viewport::x, decode::f64),
      decode::field("y", &Viewport::y, decode::f64), decode::field("zoom", &Viewport::zoom, decode::f64));
  return reader;
}

const auto& node_reader() {
  // Only params may be left out, in which case the node keeps the member's default.
  static const auto reader = decode::record<GraphNode>(
      "GraphNode", kLenient, decode::field("id", &GraphNode::id, decode::string),
      decode::field("kind", &GraphNode::kind, decode::string), decode::field("x", &GraphNode::x, decode::f64),
      decode::field("y", &GraphNode::y, decode::f64), decode::optional_field("params", &GraphNode::params, decode::map));
  return reader;
}

const auto& edge_reader() {
  static const auto reader = decode::record<GraphEdge>(
      "GraphEdge", kLenient, decode::field("id", &GraphEdge::id, decode::string),
      decode::field("source", &GraphEdge::source, decode::string),
      decode::field("sourcePort", &GraphEdge::source_port, decode::string),
      decode::field("target", &GraphEdge::target, decode::string),
      decode::field("targetPort", &GraphEdge::target_port, decode::string));
  return reader;
}

const auto& document_reader() {
  // The nested readers are held by reference. They are function-local statics whose construction
  // finishes before this one's, so they are also destroyed after it and the references stay valid.
  static const auto reader = decode::record<GraphDocument>(
      "GraphDocument", kLenient, decode::field("formatVersion", &GraphDocument::format_version, decode::u32),
      decode::field("nodes", &GraphDocument::nodes, decode::array_of(decode::ref(node_reader()))),
      decode::field("edges", &GraphDocument::edges, decode::array_of(decode::ref(edge_reader()))),
      decode::optional_field("viewport", &GraphDocument::viewport, decode::ref(viewport_reader())));
  return reader;
}

void write_node(support::JsonWriter& w, const GraphNode& node) {
  w.begin_object();
  w.field("id", node.id);
  w.field("kind", node.kind);
  w.field_f64("x", node.x);
  w.field_f64("y", node.y);
  // params is already a JSON value, so it is written whole under its key.
  w.key("params");
  w.value(node.params);
  w.end_object();
}

void write_edge(support::JsonWriter& w, const GraphEdge& edge) {
  w.begin_object();
  w.field("id", edge.id);
  w.field("source", edge.source);
  w.field("sourcePort", edge.source_port);
  w.field("target", edge.target);
  w.field("targetPort", edge.target_port);
  w.end_object();
}

// A float as a JSON value: null when it is not finite, as the compact writer cannot hold it.
Json float_value(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

Json GraphNode::to_value() const {
  return Json{{"id", id}, {"kind", kind}, {"x", float_value(x)}, {"y", float_value(y)}, {"params", params}};
}

Json GraphEdge::to_value() const {
  return Json{{"id", id}, {"source", source}, {"sourcePort", source_port}, {"target", target}, {"targetPort", target_port}};
}

Json Viewport::to_value() const {
  return Json{{"x", float_value(x)}, {"y", float_value(y)}, {"zoom", float_value(zoom)}};
}

// A failed write gives an empty string, which is not a JSON document; to_json_text keeps the
// error.
std::string GraphDocument::serialize() const { return to_json_text().value_or(std::string()); }

support::JsonResult<std::string> GraphDocument::to_json_text() const {
  // The size is a rough estimate from the counts: two nodes and one edge give 64 + 2 x 128 + 160 =
  // 480. Long params are not allowed for.
  support::JsonWriter w({.non_finite = support::NonFinite::null}, 64 + nodes.size() * 128 + edges.size() * 160);
  w.begin_object();
  w.field_u64("formatVersion", format_version);
  w.key("nodes");
  w.begin_array();
  for (const GraphNode& node : nodes) write_node(w, node);
  w.end_array();
  w.key("edges");
  w.begin_array();
  for (const GraphEdge& edge : edges) write_edge(w, edge);
  w.end_array();
  w.key("viewport");
  w.begin_object();
  w.field_f64("x", viewport.x);
  w.field_f64("y", viewport.y);
  w.field_f64("zoom", viewport.zoom);
  w.end_object();
  w.end_object();
  // None of the calls above is checked, so a failed write can only show in this result. finish()
  // consumes the writer, which must not be used afterwards.
  return std::move(w).finish();
}

Json GraphDocument::to_value() const {
  Json out_nodes = Json::array();
  // The JSON type has no reserve of its own, so the underlying array is reached through get_ref.
  out_nodes.get_ref<Json::array_t&>().reserve(nodes.size());
  for (const GraphNode& node : nodes) out_nodes.push_back(node.to_value());
  Json out_edges = Json::array();
  out_edges.get_ref<Json::array_t&>().reserve(edges.size());
  for (const GraphEdge& edge : edges) out_edges.push_back(edge.to_value());
  return Json{{"formatVersion", format_version},
              {"nodes", std::move(out_nodes)},
              {"edges", std::move(out_edges)},
              {"viewport", viewport.to_value()}};
}

decode::DecodeResult<GraphDocument> GraphDocumentReader::read(const Json& value, const decode::DecodeContext& cx) const {
  return document_reader().read(value, cx);
}

decode::DecodeResult<GraphDocument> read_graph_document(const Json& value) {
  return decode::from_value(document_reader(), value);
}

decode::DecodeResult<GraphEdge> read_graph_edge(const Json& value) { return decode::from_value(edge_reader(), value); }

// Returns the first problem found, or nullopt. Nodes come first because the edge check needs the
// complete set of node ids.
std::optional<std::string> check_graph_document(const GraphDocument& graph) {
  // The views point into the graph's own strings, which outlive both sets, so no id is copied.
  std::set<std::string_view> node_ids;
  for (const GraphNode& node : graph.nodes) {
    // insert() reports false in `second` when the id is already there: for the ids a, b, a the
    // third node is refused.
    if (!node_ids.insert(node.id).second) return "duplicate node: " + node.id;
    if (!std::isfinite(node.x) || !std::isfinite(node.y)) return "invalid position for " + node.id;
  }
  // A set of its own, so an edge may carry the same id as a node.
  std::set<std::string_view> edge_ids;
  for (const GraphEdge& edge : graph.edges) {
    if (!edge_ids.insert(edge.id).second) return "duplicate connection: " + edge.id;
    // Both ends must exist, but they may be the same node; ports are not looked at here.
    if (!node_ids.contains(edge.source) || !node_ids.contains(edge.target))
      return "connection " + edge.id + " points to a nonexistent node";
  }
  const Viewport& v = graph.viewport;
  // x and y may be negative, while a zoom of 0 or less is refused. The finite test on zoom is
  // needed for infinity, which would pass the comparison with 0.
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.zoom) || !(v.zoom > 0)) return "invalid viewport";
  return std::nullopt;
}

}  // namespace velmar::strategy
