// The dispatcher's argument decoding for every command of the table, against the application's
// real states on temporary folders. The first byte picks the command; the rest is its argument
// text. The text reads as the strict reader reads it, never deeper than 128 levels, and a text
// that does not read says why; arguments are decoded and bound as a call does, and the bound body
// is not run.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/application.hpp"
#include "app/dispatch/command_table.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

namespace {

// Levels of arrays and objects, counted without recursion.
std::size_t depth_of(const nlohmann::json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 0}};
  while (!open.empty()) {
    auto [v, depth] = open.back();
    open.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& item : *v) open.emplace_back(&item, depth + 1);
  }
  return deepest;
}

struct Fixture {
  std::vector<app::Command> table = app::command_table();
  app::Application* application;

  Fixture() {
    const auto dir = std::filesystem::temp_directory_path() / ("velmar-fuzz-dispatch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "downloads");
    // Kept for the whole run: its states answer every call.
    application = new app::Application(app::AppHandle{app::AppPaths{dir / "data", dir / "downloads"}, {}}, 1);
    application->setup();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  if (size == 0) return 0;
  const app::Command& command = fixture.table[data[0] % fixture.table.size()];
  const std::string args_text(fuzz::text_of(data + 1, size - 1));
  try {
    // As the dispatcher reads them: text that is not JSON has no keys, and says why.
    app::CallArguments args = app::read_call_arguments(args_text);
    const auto strict = support::parse_json(args_text);
    fuzz::require(args.unreadable.empty() == strict.has_value(), "readable exactly where the strict reader reads it");
    fuzz::require(!strict || args.value == *strict, "the strict reader's value");
    fuzz::require(depth_of(args.value) <= 128, "at most 128 levels");
    (void)command.bind(app::Args(command.name, args, fixture.application->call_env()));
  } catch (const std::exception&) {
    // The dispatcher answers a decoder that throws with a rejection.
  }
  return 0;
}
