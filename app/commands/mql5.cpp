// The MQL5 translation command.
#include "app/commands/areas.hpp"
#include "app/stack_thread.hpp"
#include "mql5/lib/translate.hpp"

namespace velmar::app {
namespace {

// Reading and running the code recurses deeply: more than a pool thread's stack holds.
constexpr std::size_t translation_stack_bytes = std::size_t{64} << 20;

Answer mql5_translate(std::string source, std::optional<double> point) {
  std::expected<mql5::Mql5Translation, std::string> translated;
  auto ran = run_with_stack(translation_stack_bytes, "velmar-mql5", [&] {
    translated = mql5::translate_mql5(source, point);
    std::string().swap(source);
  });
  if (!ran) return std::unexpected(std::move(ran).error().message);
  if (!translated) return std::unexpected(std::move(translated).error());
  auto text = mql5::translation_json(*translated);
  if (!text) return std::unexpected(text.error().text());
  return JsonText{std::move(*text)};
}

}  // namespace

std::vector<Command> mql5_commands() {
  using enum ThreadClass;
  return {
      command("mql5_translate", pool, mql5_translate, text{"source"}, optional_number{"point"}),
  };
}

}  // namespace velmar::app
