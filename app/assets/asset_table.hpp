#pragma once
// The page's files as the build stored them: Brotli-compressed, with their types and the script
// hashes that go into the content security policy. The build generates the table from ui/dist
// (or from the built-in fallback page) with velmar-embed-assets.
//   const AssetTable& table = embedded_asset_table();
//   for (const EmbeddedFile& f : table.files) use(f.path, f.brotli);
#include <span>
#include <string_view>

namespace velmar::app {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-BZqT_fnL.js"
  std::string_view content_type;
  std::string_view brotli;  // the stored bytes
  // 'sha256-…' of each inline script of an HTML file; empty for every other file.
  std::span<const std::string_view> inline_script_hashes;
};

struct AssetTable {
  std::span<const EmbeddedFile> files;
  // 'sha256-…' of the host document's entry script, added to every page's script-src; may be empty.
  std::string_view script_hash;
};

// The generated table of this build.
[[nodiscard]] const AssetTable& embedded_asset_table();

}  // namespace velmar::app
