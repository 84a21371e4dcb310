/*
 * Keeps the workspace's tree of folders and environments as a flat list of items linked by parent
 * id, and changes it one operation at a time. A change to the tree is first checked, then made in
 * memory and saved; if the save fails, the list copied beforehand is put back. Graph documents
 * live in files of their own, tied to the index by nothing but the environment's id.
 */
#include "app/states/explorer_store.hpp"

#include <algorithm>
#include <map>

#include "support/random.hpp"
#include "support/text.hpp"

namespace velmar::app {
namespace {

using Kind = ExplorerError::Kind;

std::unexpected<ExplorerError> failed(Kind kind) { return std::unexpected(ExplorerError::of(kind)); }

}  // namespace

ExplorerResult<Explorer> Explorer::open(std::filesystem::path root) {
  WorkspaceFiles files(std::move(root));
  VELMAR_TRY(ExplorerIndex index, files.load_index());
  return Explorer(std::move(files), std::move(index));
}

Item* Explorer::find(std::string_view id) {
  auto it = std::ranges::find(index_.items, id, &Item::id);
  return it == index_.items.end() ? nullptr : &*it;
}

const Item* Explorer::find(std::string_view id) const { return const_cast<Explorer*>(this)->find(id); }

ExplorerResult<const Item*> Explorer::environment(std::string_view id) const {
  const Item* item = find(id);
  if (item == nullptr) return failed(Kind::not_found);
  if (item->kind != ItemKind::environment) return failed(Kind::not_an_environment);
  return item;
}

// Takes the list as it was before the change, which the caller has already made in index_.
// Restoring replaces the vector's contents, so pointers from find must not be used after a
// failure.
ExplorerResult<void> Explorer::save_or_restore(std::vector<Item> before) {
  auto saved = files_.save_index(index_);
  if (!saved) index_.items = std::move(before);
  return saved;
}

// Returns the trimmed name, which create and rename store. With "Ideas" in a folder, " ideas " is
// refused there as taken but allowed in another folder. `except` leaves out the item being renamed
// or moved, so changing "ideas" to "Ideas" is no clash with itself.
ExplorerResult<std::string> Explorer::check_item_name(std::string_view name, const std::optional<std::string>& parent,
                                                      std::optional<std::string_view> except) const {
  const std::string_view trimmed = support::trim_white_space(name);
  if (trimmed.empty()) return std::unexpected(ExplorerError::invalid_name(kNameEmpty));
  if (support::count_scalars(trimmed) > kMaxNameLength) return std::unexpected(ExplorerError::invalid_name(kNameTooLong));
  if (support::has_control_character(trimmed)) return std::unexpected(ExplorerError::invalid_name(kNameNotAllowed));
  const std::string lowered = support::to_lower_unicode(trimmed);
  for (const Item& sibling : index_.items) {
    if (sibling.parent != parent || (except && sibling.id == *except)) continue;
    if (support::to_lower_unicode(sibling.name) == lowered) return failed(Kind::name_taken);
  }
  return std::string(trimmed);
}

// Walks down the tree from id, which is not itself in the result unless parents form a loop. An id
// is queued only when first seen, so even then the walk ends.
std::set<std::string> Explorer::descendants(std::string_view id) const {
  // Holds views into the items' strings, so the list must not change while the walk runs.
  std::multimap<std::string_view, std::string_view> children;
  for (const Item& item : index_.items)
    if (item.parent) children.emplace(*item.parent, item.id);
  std::set<std::string> seen;
  std::vector<std::string_view> pending{id};
  while (!pending.empty()) {
    const std::string_view at = pending.back();
    pending.pop_back();
    auto [first, last] = children.equal_range(at);
    for (auto it = first; it != last; ++it)
      if (seen.emplace(it->second).second) pending.push_back(it->second);
  }
  return seen;
}

std::vector<Item> Explorer::explorer_list() const { return index_.items; }

ExplorerResult<Item> Explorer::explorer_create(const std::optional<std::string>& parent, ItemKind kind,
                                               std::string_view name) {
  if (parent) {
    const Item* folder = find(*parent);
    if (folder == nullptr) return failed(Kind::not_found);
    if (folder->kind != ItemKind::folder) return failed(Kind::not_a_folder);
  }
  VELMAR_TRY(std::string trimmed, check_item_name(name, parent));
  std::vector<Item> before = index_.items;
  Item item{support::uuid_v4(), parent, kind, std::move(trimmed)};
  index_.items.push_back(item);
  VELMAR_CHECK(save_or_restore(std::move(before)));
  return item;
}

ExplorerResult<Item> Explorer::explorer_rename(std::string_view id, std::string_view name) {
  Item* item = find(id);
  if (item == nullptr) return failed(Kind::not_found);
  VELMAR_TRY(std::string trimmed, check_item_name(name, item->parent, id));
  std::vector<Item> before = index_.items;
  item->name = std::move(trimmed);
  Item changed = *item;
  VELMAR_CHECK(save_or_restore(std::move(before)));
  return changed;
}

ExplorerResult<Item> Explorer::explorer_move(std::string_view id, const std::optional<std::string>& parent) {
  if (parent) {
    const Item* folder = find(*parent);
    if (folder == nullptr) return failed(Kind::not_found);
    if (folder->kind != ItemKind::folder) return failed(Kind::not_a_folder);
    // A folder placed in or below itself would be cut off from the top level: with B inside A,
    // moving A into B is refused.
    if (*parent == id || descendants(id).contains(*parent)) return failed(Kind::move_into_itself);
  }
  Item* item = find(id);
  if (item == nullptr) return failed(Kind::not_found);
  // The stored name is kept and just the check matters, as the new folder may already hold a
  // sibling of that name.
  VELMAR_CHECK(check_item_name(item->name, parent, id));
  std::vector<Item> before = index_.items;
  item->parent = parent;
  Item changed = *item;
  VELMAR_CHECK(save_or_restore(std::move(before)));
  return changed;
}

ExplorerResult<std::vector<std::string>> Explorer::explorer_delete(std::string_view id) {
  if (find(id) == nullptr) return failed(Kind::not_found);
  std::set<std::string> removed = descendants(id);
  removed.emplace(id);
  std::vector<std::string> environments;
  // The environments are collected before the items are erased, because afterwards their kinds are
  // gone.
  for (const Item& item : index_.items)
    if (item.kind == ItemKind::environment && removed.contains(item.id)) environments.push_back(item.id);
  std::vector<Item> before = index_.items;
  std::erase_if(index_.items, [&](const Item& item) { return removed.contains(item.id); });
  VELMAR_CHECK(save_or_restore(std::move(before)));
  // Files go after the index is saved: if that save fails, no document has been removed and the
  // restored items still match.
  for (const std::string& environment_id : environments)
    VELMAR_CHECK(files_.remove_file_if_exists(WorkspaceFiles::environment_path(environment_id)));
  // Sorted by id rather than by creation, and including the deleted item itself.
  return std::vector<std::string>(removed.begin(), removed.end());
}

ExplorerResult<strategy::GraphDocument> Explorer::environment_load(std::string_view id) const {
  VELMAR_CHECK(environment(id));
  VELMAR_TRY(std::optional<std::string> text, files_.read_file_if_exists(WorkspaceFiles::environment_path(id)));
  // Creating an environment writes no document, so one that was never saved opens as an empty
  // graph.
  if (!text) return strategy::GraphDocument{};
  return read_document_text(*text);
}

ExplorerResult<void> Explorer::environment_save(std::string_view id, const strategy::GraphDocument& graph) {
  VELMAR_CHECK(environment(id));
  if (graph.format_version != kWorkspaceFormat)
    return std::unexpected(ExplorerError::newer_format(graph.format_version, kWorkspaceFormat));
  // The graph is checked before the write, so a refused one leaves the stored document as it was.
  if (auto problem = strategy::check_graph_document(graph)) return std::unexpected(ExplorerError::invalid_graph(*problem));
  auto text = graph.to_json_text();
  if (!text) return std::unexpected(ExplorerError::damaged(text.error().text()));
  return files_.write_file_atomic(WorkspaceFiles::environment_path(id), *text);
}

}  // namespace velmar::app
