// The MCP endpoint file: a record read writes its file form, which reads back the same.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "mcp/endpoint.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto endpoint = mcp::parse_endpoint(fuzz::text_of(data, size));
  if (!endpoint) return 0;
  auto text = mcp::endpoint_file_text(*endpoint);
  fuzz::require(text.has_value(), "an endpoint read writes");
  auto again = mcp::parse_endpoint(*text);
  fuzz::require(again && *again == *endpoint, "an endpoint written reads back equal");
  return 0;
}
