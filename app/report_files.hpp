#pragma once
// The files a user takes out of the workbench: the reports folder "VELMAR reports" under the
// Downloads folder, the rule that makes an export's name safe, the writing of an HTML report into
// the folder, and the check that a path to reveal is one of its files.
//   auto folder = reports_folder(app.paths);                  // or the path service's text
//   auto name = export_file_name("Q1 review: BTC/USDT", "html");   // "Q1 review- BTC-USDT.html"
//   auto path = export_report(*folder, *name, html);          // the file written
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/app_paths.hpp"

namespace velmar::app {

inline constexpr std::string_view reports_folder_name = "VELMAR reports";
inline constexpr std::size_t max_export_name_chars = 120;
inline constexpr std::size_t max_report_bytes = 20'971'520;

// Downloads / "VELMAR reports"; nothing is created.
[[nodiscard]] FolderOrError reports_folder(const AppPaths& paths);

// At most `count` characters of UTF-8 `chars`, each ASCII letter, digit, space, "-", "." and "_"
// kept and every other character (anything outside ASCII included) replaced by one "-".
[[nodiscard]] std::string sanitize_file_name_chars(std::string_view chars, std::size_t count);

// The requested name trimmed of white space and of trailing ".{extension}", cut to 120
// characters, sanitized, trimmed of dots and spaces, then ".{extension}"; or
// "The export needs a file name." when nothing is left.
[[nodiscard]] std::expected<std::string, std::string> export_file_name(std::string_view requested,
                                                                       std::string_view extension);

// Writes `html` as `file_name` directly inside `folder` (created when missing) through a
// temporary ".<file_name>.<uuid>.tmp" beside it that is renamed over the target, so that a failed
// write leaves an earlier file of that name whole; leftovers of earlier exports are removed first.
// The path written, or a text that says which step failed and why.
[[nodiscard]] std::expected<std::filesystem::path, std::string> export_report(const std::filesystem::path& folder,
                                                                              std::string_view file_name,
                                                                              std::string_view html);

// Removes the temporaries that exports interrupted by a crash left in `folder`, leaving those of
// exports in progress; called at start-up and before every export. Errors are ignored.
void remove_export_leftovers(const std::filesystem::path& folder);

// The canonical form of `path` when it lies inside the canonical `folder` (compared component
// by component, the folder itself included); a text naming what could not be found, with the
// platform's reason, when either cannot be resolved; "Only exported reports can be shown." when it
// lies outside or holds a NUL character.
[[nodiscard]] std::expected<std::filesystem::path, std::string> exported_file(const std::filesystem::path& folder,
                                                                              std::string_view path);

}  // namespace velmar::app
