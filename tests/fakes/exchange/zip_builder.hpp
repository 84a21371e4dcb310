#pragma once
// Test helper: ZIP archives built in memory (libzip), with the entries, names and forms a test needs.
//   std::string zip = build_zip({{.name = "BTCUSDT-1h-2024-01.csv", .content = csv}});
//   build_zip({{.name = "\x80.csv", .content = "x", .cp437_name = true}});   // read back as "Ç.csv"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmar::fakes {

struct ZipEntry {
  std::string name{};
  std::string content{};
  bool cp437_name = false;  // the name's bytes stored as code page 437, without the UTF-8 flag
  bool stored = false;      // no compression (deflate otherwise)
};

[[nodiscard]] std::string build_zip(const std::vector<ZipEntry>& entries);

// What the headers of an archive's first entry claim, where a test makes them lie.
struct ListedEntry {
  std::optional<std::uint32_t> crc{};
  std::optional<std::uint32_t> compressed_size{};
  std::optional<std::uint32_t> size{};
};

// The archive with its first entry's local header and central directory record rewritten to claim
// `listed` (the bytes of the entry's data stay as they are).
[[nodiscard]] std::string with_listed_entry(std::string zip, const ListedEntry& listed);

// The archive with the first copy of `content` in its bytes changed, so that its CRC-32 no longer
// matches (the entry must be stored, and `content` must not be empty).
[[nodiscard]] std::string with_damaged_entry(std::string zip, const std::string& content);

}  // namespace velmar::fakes
