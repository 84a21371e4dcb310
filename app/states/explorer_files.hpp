#pragma once
// The explorer's records and its files under "workspace": explorer.json (the index) and
// environments/<id>.json (one graph document each), their readers with the version rule, their
// writers, and the file steps every operation uses.
//   WorkspaceFiles files(data_dir / "workspace");
//   VELMAR_TRY(ExplorerIndex index, files.load_index());      // a missing file is the empty index
//   VELMAR_CHECK(files.write_file_atomic("explorer.json", index_text(index)));   // via explorer.json.tmp
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/states/explorer_error.hpp"
#include "strategy/graph_document.hpp"
#include "support/files.hpp"
#include "support/json_decode.hpp"

namespace velmar::app {

enum class ItemKind { folder, environment };

[[nodiscard]] std::string_view item_kind_name(ItemKind kind);
// "folder" or "environment" (also as {"folder": null}); anything else is refused.
[[nodiscard]] support::decode::DecodeResult<ItemKind> read_item_kind(const support::Json& value);

struct Item {
  // A random UUID version 4, lowercase and hyphenated; never changes.
  std::string id;
  // The folder that holds the item; none at the top level.
  std::optional<std::string> parent;
  ItemKind kind = ItemKind::folder;
  std::string name;
  friend bool operator==(const Item&, const Item&) = default;
};

struct ExplorerIndex {
  std::uint32_t format_version = 1;
  // Every folder and environment, flat, in creation order.
  std::vector<Item> items;
  friend bool operator==(const ExplorerIndex&, const ExplorerIndex&) = default;
};

// The one format version these files are written in.
inline constexpr std::uint32_t kWorkspaceFormat = 1;

// Compact JSON in field order: {"id":..,"parent":null,"kind":"folder","name":..}.
[[nodiscard]] ExplorerResult<std::string> item_text(const Item& item);
// A JSON array of items in the given order.
[[nodiscard]] ExplorerResult<std::string> items_text(const std::vector<Item>& items);
// {"formatVersion":1,"items":[...]}
[[nodiscard]] ExplorerResult<std::string> index_text(const ExplorerIndex& index);

// The stored files' readers: the version rule (an object whose formatVersion is an integer from 1 to
// 4294967295, above 1 being a newer format), then the record. Every item id must be a lowercase
// UUID, since ids become file names.
[[nodiscard]] ExplorerResult<ExplorerIndex> read_index_text(std::string_view text);
[[nodiscard]] ExplorerResult<strategy::GraphDocument> read_document_text(std::string_view text);

// The "workspace" folder's file steps; paths are relative to it and are walked from the folder's
// descriptor without following links. Every failure is a disk error with the system's description;
// a failed write or removal also names its file.
class WorkspaceFiles {
 public:
  explicit WorkspaceFiles(std::filesystem::path root) : root_(std::move(root)) {}

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }

  // "environments/<id>.json"
  [[nodiscard]] static std::filesystem::path environment_path(std::string_view id);

  // The whole file as text; none when it does not exist. Bytes that are not UTF-8 are an error.
  [[nodiscard]] ExplorerResult<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& relative) const;
  // Creates the missing folders, writes `<name>.json.tmp` beside the target (created exclusively,
  // after removing one left over) and renames it over the target.
  [[nodiscard]] ExplorerResult<void> write_file_atomic(const std::filesystem::path& relative, std::string_view bytes) const;
  // A file that does not exist is no error.
  [[nodiscard]] ExplorerResult<void> remove_file_if_exists(const std::filesystem::path& relative) const;

  // explorer.json, compact; a missing file is the empty index.
  [[nodiscard]] ExplorerResult<void> save_index(const ExplorerIndex& index) const;
  [[nodiscard]] ExplorerResult<ExplorerIndex> load_index() const;

 private:
  // The folder that holds `relative`; none when it does not exist, unless `create` makes it.
  [[nodiscard]] ExplorerResult<std::optional<support::Folder>> folder_of(const std::filesystem::path& relative,
                                                                        bool create) const;

  std::filesystem::path root_;
};

}  // namespace velmar::app
