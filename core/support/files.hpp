#pragma once
// The stores' files. A store opens its folder once and reaches everything inside from that folder's
// descriptor (openat), one name at a time and without following links: a link planted inside is
// refused, never followed. New files are created exclusively (O_EXCL); a file is replaced through a
// temporary that is renamed over it. Every failure is a CodedError with the code the caller picks
// and the operating system's description of the error ("No such file or directory").
//   VELMAR_TRY(Folder root, Folder::create(data_dir / "datasets", "dataset_storage"));
//   VELMAR_TRY(Folder runs, root.make_folder("runs"));
//   VELMAR_CHECK(runs.write_new(".run-" + uuid_v4(), bytes));
//   VELMAR_CHECK(runs.link_no_replace(".run-" + uuid, run_id + ".json"));
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/coded_error.hpp"

namespace velmar::support {

// The CodedError of an OS error: {code, the OS's description}.
[[nodiscard]] CodedError os_error(std::string_view code, int errno_value);
[[nodiscard]] CodedError os_error(std::string_view code, const std::error_code& ec);

// The outcome of a bounded read: the bytes read (at most limit + 1) and whether more than `limit`
// bytes were there. The size is never taken from an earlier stat.
struct BoundedRead {
  std::string bytes;
  bool over_limit = false;
};

enum class EntryKind { file, folder, link, other };
struct FolderEntry {
  std::string name;
  EntryKind kind;
};

// A file created exclusively and written piece by piece. Every few megabytes written are sent on
// to the disk at once, so that the final sync waits only for what is still on its way.
//   VELMAR_TRY(NewFile file, runs.create_new(temp));
//   VELMAR_CHECK(file.write(piece));
//   VELMAR_CHECK(file.sync_and_close());
class NewFile {
 public:
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // Closes the file when it was not synced and closed.
  ~NewFile();

  // Appends every byte (retrying interrupted writes; a write that accepts nothing is an error).
  [[nodiscard]] Result<void> write(std::string_view bytes);
  // Fsyncs and closes; the file takes no more writes.
  [[nodiscard]] Result<void> sync_and_close();

 private:
  friend class Folder;
  NewFile(int fd, std::string code) : fd_(fd), code_(std::move(code)) {}

  int fd_ = -1;
  std::size_t written_ = 0;
  // The bytes before this have been sent on their way to the disk.
  std::size_t writing_ = 0;
  std::string code_;
};

// An open folder. Names given to its operations are single entries of this folder (no "/", not
// "." or ".."); a name that is a link fails with "<name> is a symbolic link, which is not
// followed", and one that is not a regular file where a file is opened with "<name> is not a
// regular file" (a planted pipe cannot stall the caller either).
class Folder {
 public:
  // Whether the folder's own path may end in a link: a store's folder may not, a folder of the
  // user's (the reports folder, the folder of one file) may.
  enum class PathEnd { no_link, link_followed };

  // The folder at `path`. The folders above it are taken as the path names them, and so is `path`
  // itself when `end` allows it.
  [[nodiscard]] static Result<Folder> open(const std::filesystem::path& path, std::string_view code,
                                           PathEnd end = PathEnd::no_link);
  // None when `path` does not exist.
  [[nodiscard]] static Result<std::optional<Folder>> open_if_exists(const std::filesystem::path& path,
                                                                    std::string_view code,
                                                                    PathEnd end = PathEnd::no_link);
  // Creates `path` and the missing folders above it, then opens it.
  [[nodiscard]] static Result<Folder> create(const std::filesystem::path& path, std::string_view code,
                                             PathEnd end = PathEnd::no_link);

  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // The folder `name` inside this one.
  [[nodiscard]] Result<Folder> folder(std::string_view name) const;
  [[nodiscard]] Result<std::optional<Folder>> folder_if_exists(std::string_view name) const;
  // The same, creating it when it is missing.
  [[nodiscard]] Result<Folder> make_folder(std::string_view name) const;
  // Creates `name`, failing when something of that name exists, and opens it.
  [[nodiscard]] Result<Folder> make_new_folder(std::string_view name) const;
  // Every entry but "." and "..", in no particular order; links are reported as links.
  [[nodiscard]] Result<std::vector<FolderEntry>> entries() const;

  // The whole file.
  [[nodiscard]] Result<std::string> read(std::string_view name) const;
  // None when the file does not exist.
  [[nodiscard]] Result<std::optional<std::string>> read_if_exists(std::string_view name) const;
  // At most limit + 1 bytes of the file.
  [[nodiscard]] Result<BoundedRead> read_bounded(std::string_view name, std::size_t limit) const;
  // None when the file does not exist.
  [[nodiscard]] Result<std::optional<BoundedRead>> read_bounded_if_exists(std::string_view name,
                                                                          std::size_t limit) const;

  // Creates `name` only if nothing has that name, to be written by the caller.
  [[nodiscard]] Result<NewFile> create_new(std::string_view name) const;
  // Creates `name` only if nothing has that name, writes every byte (retrying interrupted writes;
  // a write that accepts nothing is an error), fsyncs and closes. A failed write leaves the file.
  [[nodiscard]] Result<void> write_new(std::string_view name, std::string_view bytes) const;
  // Who may read a file the folder writes.
  enum class Access { shared, owner_only };
  // write_new to `temporary` (a leftover file of that name is removed first), then renamed over
  // `name`; the temporary is removed when a step fails.
  [[nodiscard]] Result<void> replace(std::string_view name, std::string_view bytes, std::string_view temporary,
                                     Access access = Access::shared) const;
  // Appends `line` to `name` (created when missing, mode 0644), first ending an unfinished last
  // line with a line feed; no fsync.
  [[nodiscard]] Result<void> append_line(std::string_view name, std::string_view line) const;
  // Renames `from` to `to` inside this folder, failing with EEXIST when `to` exists (folders too).
  [[nodiscard]] Result<void> rename_no_replace(std::string_view from, std::string_view to) const;
  // Makes `to` a hard link of `from` inside this folder, failing with EEXIST when `to` exists.
  [[nodiscard]] Result<void> link_no_replace(std::string_view from, std::string_view to) const;
  // Removes the file (or link) `name`; false when there was none.
  [[nodiscard]] Result<bool> remove(std::string_view name) const;
  // Removes `name` with everything inside it, ignoring errors; links are removed, never followed.
  void remove_tree(std::string_view name) const noexcept;

 private:
  Folder(int fd, std::filesystem::path path, std::string code) : fd_(fd), path_(std::move(path)), code_(std::move(code)) {}
  [[nodiscard]] Result<std::optional<int>> open_file(std::string_view name, int flags,
                                                     Access access = Access::shared) const;
  [[nodiscard]] CodedError error(int errno_value, std::string_view name) const;

  int fd_ = -1;
  std::filesystem::path path_;
  std::string code_;
};

// The file's folder opened as the path names it, then Folder::read of the file (never a link).
[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path, std::string_view code);
// Writes `bytes` through a temporary beside `path` that is renamed over it: by default a unique
// ".<name>.<uuid>.tmp", else `temp_name` (one entry of the same folder). The file's folder is
// opened as the path names it; the file and the temporary are never links.
[[nodiscard]] Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                             std::string_view code,
                                             std::optional<std::string> temp_name = std::nullopt);

}  // namespace velmar::support
