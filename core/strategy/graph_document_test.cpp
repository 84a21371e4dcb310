/*
 * Pins the graph document's reader, its two writers and its structural check to exact texts. Cases
 * that start as JSON go through `parse` into the reader, and the result is then compared, written
 * back or checked. The structural cases are built in code instead, because JSON text has no way to
 * spell infinity or NaN. Expected messages are compared whole, so a change of wording in the
 * reader or the check shows up here.
 */
#include "strategy/graph_document.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/json_reader.hpp"

namespace velmar::strategy {
namespace {

using support::Json;

Json parse(std::string_view text) { return support::parse_json(text).value(); }

// Folds both outcomes into one string, so that a table can expect a refusal's message or
// "accepted" in the same column.
std::string read_error(std::string_view text) {
  auto r = read_graph_document(parse(text));
  return r ? std::string("accepted") : r.error().message;
}

TEST(GraphDocument, EmptyDocumentReadsInBothFormsAndWritesBack) {
  auto object = read_graph_document(parse(R"({"formatVersion":1,"nodes":[],"edges":[]})"));
  // The array form is positional: format version, nodes, edges, then an optional viewport. Three
  // elements are therefore enough.
  auto array = read_graph_document(parse("[1,[],[]]"));
  ASSERT_TRUE(object && array);
  EXPECT_EQ(*object, *array);
  // A missing viewport must come out with zoom 1; a zoom of 0 would later fail the structural
  // check.
  EXPECT_EQ(object->viewport, (Viewport{0, 0, 1}));
  EXPECT_EQ(object->serialize(),
            R"({"formatVersion":1,"nodes":[],"edges":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}})");
}

// Node "a" is in array form and stops after four elements, so its params become an empty object.
// Node "b" is in object form with an extra "color" key, which the reader accepts and the writers
// then leave out. Params keep each number's own type (2 stays 2, 1.5e3 becomes 1500.0), while x
// and y are doubles, so 1 is written as 1.0.
TEST(GraphDocument, NodeFormsAndParamsKeyOrder) {
  auto doc = read_graph_document(parse(
      R"([1,[["a","official.rsi@1",10,20],{"id":"b","kind":"k","x":1,"y":2.5,"color":"red",)"
      R"("params":{"period":14,"__appearance":{"tag":"t","color":[2,1.5e3]},"alpha":1.0}}],[["e","a","value","b","source"]]])"));
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(doc->nodes[0], (GraphNode{"a", "official.rsi@1", 10.0, 20.0, Json::object()}));
  EXPECT_EQ(doc->serialize(),
            R"({"formatVersion":1,"nodes":[{"id":"a","kind":"official.rsi@1","x":10.0,"y":20.0,"params":{}},)"
            R"({"id":"b","kind":"k","x":1.0,"y":2.5,"params":{"__appearance":{"color":[2,1500.0],"tag":"t"},"alpha":1.0,"period":14}}],)"
            R"("edges":[{"id":"e","source":"a","sourcePort":"value","target":"b","targetPort":"source"}],)"
            R"("viewport":{"x":0.0,"y":0.0,"zoom":1.0}})");
  // Here record keys are sorted as well: "edges" comes before "formatVersion", and "params" before
  // "x". The serialized text above keeps field order and sorts only inside params.
  EXPECT_EQ(support::json_to_vec(doc->to_value()).value(),
            R"({"edges":[{"id":"e","source":"a","sourcePort":"value","target":"b","targetPort":"source"}],)"
            R"("formatVersion":1,"nodes":[{"id":"a","kind":"official.rsi@1","params":{},"x":10.0,"y":20.0},)"
            R"({"id":"b","kind":"k","params":{"__appearance":{"color":[2,1500.0],"tag":"t"},"alpha":1.0,"period":14},"x":1.0,"y":2.5}],)"
            R"("viewport":{"x":0.0,"y":0.0,"zoom":1.0}})");
}

// The array form takes three or four elements, so two and five are both refused. A version must be
// an integer: 1.0 is refused although it is whole. Params may be left out but may not be null.
TEST(GraphDocument, RefusedForms) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[1,[],[],{\"x\":0,\"y\":0,\"zoom\":1},5]", "invalid length 5, expected fewer elements in array"},
      {"[1,[]]", "invalid length 2, expected struct GraphDocument with 4 elements"},
      {R"({"formatVersion":1.0,"nodes":[],"edges":[]})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"formatVersion":-1,"nodes":[],"edges":[]})", "invalid value: integer `-1`, expected u32"},
      {R"({"formatVersion":"1","nodes":[],"edges":[]})", "invalid type: string \"1\", expected u32"},
      {R"({"formatVersion":1,"edges":[]})", "missing field `nodes`"},
      {R"({"formatVersion":1,"nodes":[{"id":"a","kind":"k","y":0}],"edges":[]})", "missing field `x`"},
      {R"({"formatVersion":1,"nodes":[{"id":"a","kind":"k","x":0,"y":0,"params":null}],"edges":[]})",
       "invalid type: null, expected a map"},
      {"null", "invalid type: null, expected struct GraphDocument"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.text;
  // Reading does not judge the version number. Version 2 is accepted here and refused later, when
  // `collect_upstream_steps` checks the graph's limits.
  EXPECT_EQ(read_error(R"({"formatVersion":2,"nodes":[],"edges":[]})"), "accepted");
  EXPECT_EQ(read_error(R"({"formatVersion":1,"nodes":[{"id":"a","kind":"k","x":0,"y":0,"params":{}}],"edges":[]})"),
            "accepted");
}

// Several cases break two rules at once to fix which one is reported: a repeated node id wins over
// an infinite position, and a repeated edge id wins over a missing endpoint. The accepted graphs
// also show that kinds and ports are not looked up, since "unknown.kind@9" with ports "out" and
// "in" passes.
TEST(GraphDocument, StructuralCheck) {
  const double inf = std::numeric_limits<double>::infinity();
  auto node = [](std::string id, double x = 0) { return GraphNode{std::move(id), "unknown.kind@9", x, 0, Json::object()}; };
  auto edge = [](std::string id, std::string from, std::string to) {
    return GraphEdge{std::move(id), std::move(from), "out", std::move(to), "in"};
  };
  struct Case {
    GraphDocument graph;
    std::optional<std::string> detail;
  };
  // An empty last initializer is the default viewport with zoom 1, so those cases cannot fail on
  // the viewport. Negative zero compares equal to zero and is refused with it, while 0.0001 is
  // enough to pass.
  const Case cases[] = {
      {{1, {node("a"), node("a", inf)}, {}, {}}, "duplicate node: a"},
      {{1, {node("a"), node("b", inf)}, {}, {}}, "invalid position for b"},
      {{1, {node("a")}, {edge("e", "a", "a"), edge("e", "a", "gone")}, {}}, "duplicate connection: e"},
      {{1, {node("a")}, {edge("e", "gone", "a")}, {}}, "connection e points to a nonexistent node"},
      {{1, {}, {edge("e", "a", "a")}, {}}, "connection e points to a nonexistent node"},
      {{1, {}, {}, {0, 0, 0}}, "invalid viewport"},
      {{1, {}, {}, {0, 0, -0.0}}, "invalid viewport"},
      {{1, {}, {}, {0, 0, -1}}, "invalid viewport"},
      {{1, {}, {}, {std::nan(""), 0, 1}}, "invalid viewport"},
      {{1, {}, {}, {0, 0, 0.0001}}, std::nullopt},
      {{1, {node("a"), node("b")}, {edge("e", "a", "b")}, {}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(check_graph_document(c.graph), c.detail) << c.graph.serialize();
}

// Repeats the zoom limits for values that come from text, where zero can arrive as an integer or a
// float, with or without a sign. The array form [-5,1e3,2] gives x -5, y 1000 and zoom 2; offsets
// may be negative.
TEST(GraphDocument, ViewportsReadFromText) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"x":0,"y":0,"zoom":0})", "invalid viewport"},
      {R"({"x":0,"y":0,"zoom":-0})", "invalid viewport"},
      {R"({"x":0,"y":0,"zoom":-0.0})", "invalid viewport"},
      {R"({"x":0,"y":0,"zoom":-1})", "invalid viewport"},
      {R"({"x":0,"y":0,"zoom":0.0001})", std::nullopt},
      {R"([-5,1e3,2])", std::nullopt},
  };
  for (const auto& [viewport, detail] : cases) {
    auto g = read_graph_document(parse(std::string(R"({"formatVersion":1,"nodes":[],"edges":[],"viewport":)") + viewport + "}"));
    ASSERT_TRUE(g) << viewport;
    EXPECT_EQ(check_graph_document(*g), detail) << viewport;
  }
}

TEST(GraphDocument, WriterFailuresAndNonFiniteFloats) {
  // An infinite x does not make the writer fail: it is written as null, while the finite y keeps
  // its fraction part.
  GraphDocument g{1, {{"a", "k", std::numeric_limits<double>::infinity(), 0, Json::object()}}, {}, {}};
  EXPECT_EQ(g.serialize(), R"({"formatVersion":1,"nodes":[{"id":"a","kind":"k","x":null,"y":0.0,"params":{}}],)"
                           R"("edges":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}})");
  // The byte 0xff never occurs in UTF-8, so the text cannot be written. Only `to_json_text` is
  // called, as `serialize` returns a plain string and has no error to inspect.
  g.nodes[0].id = "\xff";
  EXPECT_FALSE(g.to_json_text());
}

}  // namespace
}  // namespace velmar::strategy
