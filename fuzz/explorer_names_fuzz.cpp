// The explorer's name rule, on a workspace whose top level holds two folders. An accepted name is
// the asked name trimmed of white space, 1 to 120 characters with no control character, is no
// sibling's name in lowercase, and stores and reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/states/explorer_files.hpp"
#include "app/states/explorer_store.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/random.hpp"
#include "support/text.hpp"

using namespace velmar;

namespace {

// Opened once from an index in a temporary folder; never written.
const app::Explorer& explorer() {
  static const app::Explorer opened = [] {
    const auto root = std::filesystem::temp_directory_path() / ("velmar-fuzz-names-" + support::uuid_v4());
    std::filesystem::create_directories(root);
    const app::ExplorerIndex index{1,
                                   {{"0d6c7d8e-1a2b-4c3d-8e4f-5a6b7c8d9e0f", std::nullopt, app::ItemKind::folder, "Ideas"},
                                    {"9f8e7d6c-5b4a-4321-9abc-def012345678", std::nullopt, app::ItemKind::folder, "\xC3\x89T\xC3\x89"}}};
    if (!app::WorkspaceFiles(root).save_index(index)) std::abort();
    auto explorer = app::Explorer::open(root);
    std::filesystem::remove_all(root);
    if (!explorer) std::abort();
    return std::move(*explorer);
  }();
  return opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name = fuzz::text_of(data, size);
  auto checked = explorer().check_item_name(name, std::nullopt);
  // The command boundary passes UTF-8 texts only; other bytes need only not crash the rule.
  if (!checked || !support::is_valid_utf8(name)) return 0;
  fuzz::require(*checked == support::trim_white_space(name), "the stored name is the asked name trimmed");
  const std::size_t scalars = support::count_scalars(*checked);
  fuzz::require(scalars >= 1 && scalars <= app::kMaxNameLength, "a name holds 1 to 120 characters");
  fuzz::require(!support::has_control_character(*checked), "a name holds no control character");
  for (const app::Item& sibling : explorer().index().items)
    fuzz::require(support::to_lower_unicode(sibling.name) != support::to_lower_unicode(*checked),
                  "a name is no sibling's name in lowercase");
  const app::Item item{"0d6c7d8e-1a2b-4c3d-8e4f-5a6b7c8d9e0e", std::nullopt, app::ItemKind::environment, *checked};
  auto text = app::index_text(app::ExplorerIndex{1, {item}});
  fuzz::require(text.has_value(), "an accepted name can be stored");
  auto again = app::read_index_text(*text);
  fuzz::require(again && again->items.at(0).name == *checked, "a stored name reads back unchanged");
  return 0;
}
