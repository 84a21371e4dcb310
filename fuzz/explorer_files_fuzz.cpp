// The explorer's stored files: explorer.json and an environment's graph file, read with the
// version rule. An index read writes and reads back the same; every item id is a lowercase UUID,
// so that its graph file is one entry of the environments folder; a document read serializes and
// reads back the same.
#include <cstddef>
#include <cstdint>

#include "app/states/explorer_files.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/random.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  if (auto index = app::read_index_text(text)) {
    for (const app::Item& item : index->items) {
      fuzz::require(support::is_lowercase_uuid(item.id), "an item id is a lowercase UUID");
      const auto path = app::WorkspaceFiles::environment_path(item.id);
      fuzz::require(path.parent_path() == "environments" && path.filename() == item.id + ".json",
                    "an item's graph file lies directly in the environments folder");
    }
    auto written = app::index_text(*index);
    if (written) {
      auto again = app::read_index_text(*written);
      fuzz::require(again.has_value(), "a written index reads back");
      fuzz::require(*again == *index, "a written index reads back equal");
    }
  } else {
    (void)index.error().display();
  }
  if (auto document = app::read_document_text(text)) {
    auto again = app::read_document_text(document->serialize());
    fuzz::require(again.has_value(), "a serialized document reads back");
    fuzz::require(*again == *document, "a serialized document reads back equal");
  }
  return 0;
}
