#pragma once
// File helpers of the stores. Every failure is a CodedError with the code the caller picks and the
// operating system's description of the error as its message ("No such file or directory").
//   VELMAR_CHECK(write_new_file(dir / "manifest.json", text, "dataset_storage"));
//   VELMAR_CHECK(write_file_atomic(dir / "explorer.json", text, "explorer_io"));  // via explorer.json.tmp
//   VELMAR_TRY(auto bytes, read_file_bounded(path, 16384, "dataset_storage"));
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "support/coded_error.hpp"

namespace velmar::support {

// The CodedError of an OS error: {code, the OS's description}.
[[nodiscard]] CodedError os_error(std::string_view code, int errno_value);
[[nodiscard]] CodedError os_error(std::string_view code, const std::error_code& ec);

// Creates `path` only if it does not exist (O_CREAT|O_EXCL), writes every byte (retrying
// interrupted writes; a write that accepts nothing is an error), fsyncs and closes.
[[nodiscard]] Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                          std::string_view code);

// Writes `bytes` to a temporary beside `path` (default: `<name>.tmp`, i.e. "explorer.json.tmp"), fsyncs
// it and renames it over `path`. The temporary is removed when a step fails.
[[nodiscard]] Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                             std::string_view code,
                                             std::optional<std::filesystem::path> temp_path = std::nullopt);

// Renames `from` to `to`, failing with EEXIST when `to` exists (renameat2 RENAME_NOREPLACE; works
// for folders too).
[[nodiscard]] Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                             std::string_view code);
// Makes `to` a hard link of `from`, failing with EEXIST when `to` exists.
[[nodiscard]] Result<void> hard_link_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                                std::string_view code);

// The outcome of a bounded read: the bytes read (at most limit + 1) and whether more than `limit`
// bytes were there. The size is never taken from an earlier stat.
struct BoundedRead {
  std::string bytes;
  bool over_limit = false;
};
// Reads at most limit + 1 bytes of `path`.
[[nodiscard]] Result<BoundedRead> read_file_bounded(const std::filesystem::path& path, std::size_t limit,
                                                    std::string_view code);
// Reads the whole file.
[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path, std::string_view code);
// Opens `path` for appending (creating it, mode 0644) and writes every byte; no fsync.
[[nodiscard]] Result<void> append_to_file(const std::filesystem::path& path, std::string_view bytes,
                                          std::string_view code);
// Flushes a folder's entries (after a rename into it).
[[nodiscard]] Result<void> sync_directory(const std::filesystem::path& dir, std::string_view code);

}  // namespace velmar::support
