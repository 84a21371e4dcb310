/*
 * Turns the explorer's records into JSON text and back, and moves that text between memory and the
 * workspace folder. Reading goes from file bytes through a UTF-8 check and the JSON parser to the
 * version rule, and then to a record reader; writing builds the whole text first and then replaces
 * the target through a temporary file. The index and the graph documents share read_stored, so
 * both are refused on the same version grounds. WorkspaceFiles keeps just the root path and walks
 * down from it again on each call.
 */
#include "app/states/explorer_files.hpp"

#include <limits>

#include "support/files.hpp"
#include "support/json_decode.hpp"
#include "support/json_reader.hpp"
#include "support/json_writer.hpp"
#include "support/random.hpp"
#include "support/text.hpp"

namespace velmar::app {
namespace {

namespace decode = support::decode;
namespace fs = std::filesystem;
using support::Json;

constexpr std::string_view kIndexFile = "explorer.json";

// Unknown keys are ignored; a key given twice keeps its later value.
constexpr decode::KeyPolicy kLenient{decode::UnknownKeys::ignore, decode::DuplicateFields::last_wins};

// An item id is joined into a file name, so only the UUID form is taken.
constexpr auto item_id = decode::reader_fn<std::string>(
    [](const Json& v, const decode::DecodeContext& cx) -> decode::DecodeResult<std::string> {
      auto id = decode::string.read(v, cx);
      // A value that is not a string already carries its own error and passes through; a string
      // such as "../../x" is refused here, before it can become part of a path.
      if (id && !support::is_lowercase_uuid(*id))
        return std::unexpected(decode::invalid_value("string " + decode::debug_string(*id), "a lowercase UUID"));
      return id;
    });

const auto& kind_reader() {
  static const auto reader =
      decode::variant<ItemKind>({{"folder", ItemKind::folder}, {"environment", ItemKind::environment}});
  return reader;
}

// The field order matters: an item may also be stored as an array, and [id, null, "folder",
// "Ideas"] is matched by position. A parent may be left out or null, both meaning the top level.
const auto& item_reader() {
  static const auto reader = decode::record<Item>(
      "Item", kLenient, decode::field("id", &Item::id, item_id),
      decode::optional_field("parent", &Item::parent, decode::optional(decode::string)),
      decode::field("kind", &Item::kind, decode::ref(kind_reader())),
      decode::field("name", &Item::name, decode::string));
  return reader;
}

const auto& index_reader() {
  static const auto reader = decode::record<ExplorerIndex>(
      "ExplorerIndex", kLenient, decode::field("formatVersion", &ExplorerIndex::format_version, decode::u32),
      decode::field("items", &ExplorerIndex::items, decode::array_of(decode::ref(item_reader()))));
  return reader;
}

// The version rule of both stored files, then their record reader.
template <class Reader>
ExplorerResult<typename Reader::value_type> read_stored(std::string_view text, const Reader& reader) {
  auto value = support::parse_json(text);
  if (!value) return std::unexpected(ExplorerError::damaged(value.error().text()));
  // The strict reader keeps every integer token written without sign, fraction or exponent unsigned.
  std::uint64_t found = 0;
  // found stays 0 for a top-level array, a missing key or a number such as 1.0 or -1, so the range
  // test below turns these into one error.
  if (value->is_object()) {
    auto version = value->find("formatVersion");
    if (version != value->end() && version->is_number_unsigned()) found = version->get<std::uint64_t>();
  }
  if (found < 1 || found > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(ExplorerError::damaged("invalid or missing formatVersion"));
  // The version is judged before the record, so a file of format 2 whose items have another shape
  // is reported as newer and not as damaged.
  if (found > kWorkspaceFormat) return std::unexpected(ExplorerError::newer_format(found, kWorkspaceFormat));
  auto record = decode::from_value(reader, *value);
  if (!record) return std::unexpected(ExplorerError::damaged(decode::place_in_text(record.error(), text).text()));
  return std::move(*record);
}

void write_item(support::JsonWriter& w, const Item& item) {
  w.begin_object();
  w.field("id", item.id);
  w.field_or_null("parent", item.parent);
  w.field("kind", item_kind_name(item.kind));
  w.field("name", item.name);
  w.end_object();
}

ExplorerResult<std::string> finished(support::JsonWriter&& w) {
  auto text = std::move(w).finish();
  if (!text) return std::unexpected(ExplorerError::damaged(text.error().text()));
  return std::move(*text);
}

void write_items(support::JsonWriter& w, const std::vector<Item>& items) {
  w.begin_array();
  for (const Item& item : items) write_item(w, item);
  w.end_array();
}

using FolderIfAny = support::Result<std::optional<support::Folder>>;

// Gives the creating calls the same type as the calls that may find nothing, which the conditional
// expressions in folder_of need; on success the optional it returns is never empty.
FolderIfAny some(support::Result<support::Folder> folder) {
  if (!folder) return std::unexpected(std::move(folder).error());
  return std::optional<support::Folder>(std::move(*folder));
}

}  // namespace

// These words must stay the ones kind_reader accepts, or a saved index could not be read back.
std::string_view item_kind_name(ItemKind kind) { return kind == ItemKind::folder ? "folder" : "environment"; }

decode::DecodeResult<ItemKind> read_item_kind(const Json& value) { return decode::from_value(kind_reader(), value); }

ExplorerResult<std::string> item_text(const Item& item) {
  support::JsonWriter w({}, 160);
  write_item(w, item);
  return finished(std::move(w));
}

ExplorerResult<std::string> items_text(const std::vector<Item>& items) {
  support::JsonWriter w({}, 32 + items.size() * 128);
  write_items(w, items);
  return finished(std::move(w));
}

ExplorerResult<std::string> index_text(const ExplorerIndex& index) {
  support::JsonWriter w({}, 48 + index.items.size() * 128);
  w.begin_object();
  w.field_u64("formatVersion", index.format_version);
  w.key("items");
  write_items(w, index.items);
  w.end_object();
  return finished(std::move(w));
}

ExplorerResult<ExplorerIndex> read_index_text(std::string_view text) { return read_stored(text, index_reader()); }

ExplorerResult<strategy::GraphDocument> read_document_text(std::string_view text) {
  return read_stored(text, strategy::graph_document_reader);
}

// Does no check of its own: the id must already be known to be a UUID, as the ids in a loaded
// index are.
fs::path WorkspaceFiles::environment_path(std::string_view id) {
  return fs::path("environments") / (std::string(id) + ".json");
}

ExplorerResult<std::optional<support::Folder>> WorkspaceFiles::folder_of(const fs::path& relative, bool create) const {
  FolderIfAny folder = create ? some(support::Folder::create(root_, "disk")) : support::Folder::open_if_exists(root_, "disk");
  // Just the folders above the file are walked: "environments/x.json" takes one step, while
  // "explorer.json" takes none and yields the root itself.
  for (const fs::path& part : relative.parent_path()) {
    if (!folder || !*folder) break;
    const support::Folder& at = **folder;
    // The right side is finished before the assignment, so `at` still refers to the parent folder
    // while its child is opened; it must not be used after this line.
    folder = create ? some(at.make_folder(part.native())) : at.folder_if_exists(part.native());
  }
  if (!folder) return std::unexpected(ExplorerError::disk(std::move(folder).error().message));
  return std::move(*folder);
}

ExplorerResult<std::optional<std::string>> WorkspaceFiles::read_file_if_exists(const fs::path& relative) const {
  VELMAR_TRY(std::optional<support::Folder> folder, folder_of(relative, false));
  if (!folder) return std::optional<std::string>();
  auto bytes = folder->read_if_exists(relative.filename().native());
  if (!bytes) return std::unexpected(ExplorerError::disk(bytes.error().message));
  if (*bytes && !support::is_valid_utf8(**bytes)) return std::unexpected(ExplorerError::disk("the file is not valid UTF-8"));
  return std::move(*bytes);
}

ExplorerResult<void> WorkspaceFiles::write_file_atomic(const fs::path& relative, std::string_view bytes) const {
  const auto failed = [&](const std::string& why) {
    return std::unexpected(ExplorerError::disk(relative.generic_string() + " could not be written: " + why));
  };
  // With create set the optional is never empty on success, so it is dereferenced below without a
  // test. The error's detail is passed on rather than display(), which would put "disk error: "
  // into the message twice.
  auto folder = folder_of(relative, true);
  if (!folder) return failed(folder.error().detail);
  const std::string name = relative.filename().native();
  // The temporary has a fixed name; one left by an interrupted save is replaced, never followed.
  auto written = (*folder)->replace(name, bytes, name + ".tmp");
  if (!written) return failed(written.error().message);
  return {};
}

ExplorerResult<void> WorkspaceFiles::remove_file_if_exists(const fs::path& relative) const {
  VELMAR_TRY(std::optional<support::Folder> folder, folder_of(relative, false));
  if (!folder) return {};
  auto removed = folder->remove(relative.filename().native());
  if (!removed)
    return std::unexpected(ExplorerError::disk(relative.generic_string() + " could not be removed: " + removed.error().message));
  return {};
}

ExplorerResult<void> WorkspaceFiles::save_index(const ExplorerIndex& index) const {
  // The text is complete before the disk is touched, so an index that cannot be turned into JSON
  // leaves the stored file as it was.
  VELMAR_TRY(const std::string text, index_text(index));
  return write_file_atomic(kIndexFile, text);
}

ExplorerResult<ExplorerIndex> WorkspaceFiles::load_index() const {
  VELMAR_TRY(std::optional<std::string> text, read_file_if_exists(kIndexFile));
  if (!text) return ExplorerIndex{};
  return read_index_text(*text);
}

}  // namespace velmar::app
