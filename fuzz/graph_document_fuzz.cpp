// The graph document reader over strict JSON text, its structural check, and both written forms:
// a document read serializes to text that reads back to the same document.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "strategy/graph_document.hpp"
#include "support/json.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = support::parse_json(fuzz::text_of(data, size));
  if (!value) return 0;
  auto graph = strategy::read_graph_document(*value);
  if (!graph) return 0;
  (void)strategy::check_graph_document(*graph);
  (void)support::json_to_vec(graph->to_value());
  auto text = graph->serialize();
  auto again = support::parse_json(text);
  fuzz::require(again.has_value(), "a serialized graph is JSON");
  auto reread = strategy::read_graph_document(*again);
  fuzz::require(reread.has_value(), "a serialized graph reads back");
  fuzz::require(*reread == *graph, "a serialized graph reads back equal");
  return 0;
}
