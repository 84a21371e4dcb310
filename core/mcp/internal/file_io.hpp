#pragma once
// The one place where the MCP side touches files: capped reads and the write through a temporary.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/coded_error.hpp"

namespace velmar::mcp::internal {

// The first `max_bytes` bytes of a regular file (fewer when it is shorter); anything that is not
// a readable regular file fails with the system's text.
[[nodiscard]] support::Result<std::string> read_file_prefix(const std::filesystem::path& path, std::size_t max_bytes);

// Writes `bytes` to `target` through `temporary`: removes a leftover temporary, creates the
// target's folders, creates the temporary afresh with owner-only permissions, writes, closes,
// and renames it over the target. A reader sees the old or the new file, never a part.
[[nodiscard]] support::Result<void> write_through_temporary(const std::filesystem::path& target,
                                                            const std::filesystem::path& temporary,
                                                            std::string_view bytes);

// Removes a file; a failure is ignored.
void remove_file_quietly(const std::filesystem::path& path);

}  // namespace velmar::mcp::internal
