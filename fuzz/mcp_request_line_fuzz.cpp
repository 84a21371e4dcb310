// The MCP server's standard input, read line by line, with no window serving: every answer is one
// line of JSON.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "fuzz/fuzz_support.hpp"
#include "mcp/protocol.hpp"
#include "support/json_reader.hpp"

using namespace velmar;
using namespace std::chrono_literals;

namespace {

// A folder without an endpoint file, so tools/call answers that the window is not running.
const std::filesystem::path& empty_folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("velmar-fuzz-mcp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(fuzz::text_of(data, size))};
  std::ostringstream out;
  std::ostringstream err;
  const int code = mcp::run_stdio_server(in, out, err, "0.16.2", mcp::Environment{empty_folder().string(), {}, {}},
                                         mcp::ClientTimes{.connect = 100ms, .read = 100ms});
  fuzz::require(code == 0, "the server reads its input to the end");
  const std::string answers = out.str();
  fuzz::require(answers.empty() || answers.back() == '\n', "answers end in a line feed");
  std::size_t start = 0;
  while (start < answers.size()) {
    const std::size_t end = answers.find('\n', start);
    fuzz::require(support::parse_json(std::string_view(answers).substr(start, end - start)).has_value(),
                  "every answer is a JSON line");
    start = end + 1;
  }
  return 0;
}
