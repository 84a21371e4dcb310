#pragma once
// The open workspace: the index of folders and environments held in memory, written back whole
// after every change, and the environments' graph documents read and written one at a time.
//   VELMAR_TRY(Explorer explorer, Explorer::open(data_dir / "workspace"));
//   VELMAR_TRY(Item folder, explorer.explorer_create(std::nullopt, ItemKind::folder, " Ideas "));  // "Ideas"
//   VELMAR_CHECK(explorer.environment_save(env.id, graph));
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/states/explorer_error.hpp"
#include "app/states/explorer_files.hpp"
#include "strategy/graph_document.hpp"

namespace velmar::app {

// The longest name, in Unicode scalar values.
inline constexpr std::size_t kMaxNameLength = 120;

class Explorer {
 public:
  // Reads the index of `root` (a missing one is the empty workspace); nothing is created yet.
  [[nodiscard]] static ExplorerResult<Explorer> open(std::filesystem::path root);

  [[nodiscard]] const WorkspaceFiles& files() const { return files_; }
  [[nodiscard]] const ExplorerIndex& index() const { return index_; }

  // Every item, in index order.
  [[nodiscard]] std::vector<Item> explorer_list() const;
  [[nodiscard]] ExplorerResult<Item> explorer_create(const std::optional<std::string>& parent, ItemKind kind,
                                                     std::string_view name);
  [[nodiscard]] ExplorerResult<Item> explorer_rename(std::string_view id, std::string_view name);
  [[nodiscard]] ExplorerResult<Item> explorer_move(std::string_view id, const std::optional<std::string>& parent);
  // The ids of the item and everything below it, sorted; their environments' files are deleted.
  [[nodiscard]] ExplorerResult<std::vector<std::string>> explorer_delete(std::string_view id);
  // The stored document, or the empty one for an environment never saved.
  [[nodiscard]] ExplorerResult<strategy::GraphDocument> environment_load(std::string_view id) const;
  [[nodiscard]] ExplorerResult<void> environment_save(std::string_view id, const strategy::GraphDocument& graph);

  // The trimmed name when it is 1 to 120 characters without control characters and no other child
  // of `parent` (leaving `except` out) has the same name in lowercase.
  [[nodiscard]] ExplorerResult<std::string> check_item_name(std::string_view name, const std::optional<std::string>& parent,
                                                            std::optional<std::string_view> except = std::nullopt) const;
  // Every id below `id`, each once even when a hand-edited index holds a cycle.
  [[nodiscard]] std::set<std::string> descendants(std::string_view id) const;

 private:
  Explorer(WorkspaceFiles files, ExplorerIndex index) : files_(std::move(files)), index_(std::move(index)) {}

  [[nodiscard]] Item* find(std::string_view id);
  [[nodiscard]] const Item* find(std::string_view id) const;
  [[nodiscard]] ExplorerResult<const Item*> environment(std::string_view id) const;
  // Writes the index; when that fails the items go back to `before`, so memory and file agree.
  [[nodiscard]] ExplorerResult<void> save_or_restore(std::vector<Item> before);

  WorkspaceFiles files_;
  ExplorerIndex index_;
};

}  // namespace velmar::app
