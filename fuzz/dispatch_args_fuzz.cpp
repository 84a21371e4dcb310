// The dispatcher's argument decoding for every command of the table, against the application's
// real states on temporary folders. The first byte picks the command; the rest is its argument
// text. Arguments are decoded and bound as a call does, and the bound body is not run.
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

using namespace velmar;

namespace {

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
    // As the dispatcher reads them: text that is not JSON has no keys.
    app::CallArguments args = app::read_call_arguments(args_text);
    (void)command.bind(app::Args(command.name, args, fixture.application->call_env()));
  } catch (const std::exception&) {
    // The dispatcher answers a decoder that throws with a rejection.
  }
  return 0;
}
