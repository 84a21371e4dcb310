#include "app/report_files.hpp"

#include <algorithm>
#include <system_error>

#include "support/files.hpp"
#include "support/random.hpp"
#include "support/text.hpp"

namespace velmar::app {

namespace fs = std::filesystem;

namespace {

bool kept_as_is(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '.' || c == '_';
}

std::string_view trim_dots_and_spaces(std::string_view s) {
  const auto edge = [](char c) { return c == '.' || c == ' '; };
  while (!s.empty() && edge(s.front())) s.remove_prefix(1);
  while (!s.empty() && edge(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

FolderOrError reports_folder(const AppPaths& paths) { return below(paths.downloads_dir, reports_folder_name); }

std::string sanitize_file_name_chars(std::string_view chars, std::size_t count) {
  const std::string valid = support::sanitize_utf8(chars);
  std::string out;
  for (std::size_t i = 0, taken = 0; i < valid.size() && taken < count; ++taken) {
    const char32_t c = support::decode_utf8_at(valid, i);
    out.push_back(kept_as_is(c) ? static_cast<char>(c) : '-');
  }
  return out;
}

std::expected<std::string, std::string> export_file_name(std::string_view requested, std::string_view extension) {
  const std::string valid = support::sanitize_utf8(requested);
  std::string_view name = support::trim_white_space(valid);
  const std::string suffix = "." + std::string(extension);
  while (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  const std::string cleaned = sanitize_file_name_chars(name, max_export_name_chars);
  const std::string_view stem = trim_dots_and_spaces(cleaned);
  if (stem.empty()) return std::unexpected<std::string>("The export needs a file name.");
  return std::string(stem) + suffix;
}

std::expected<fs::path, std::string> export_report(const fs::path& folder, std::string_view file_name,
                                                   std::string_view html) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  const fs::path target = folder / file_name;
  const fs::path temporary = folder / ("." + std::string(file_name) + "." + support::uuid_v4() + ".tmp");
  if (auto written = support::write_file_atomic(target, html, "report_export", temporary); !written)
    return std::unexpected(written.error().message);
  return target;
}

std::expected<fs::path, std::string> exported_file(const fs::path& folder, std::string_view path) {
  std::error_code ec;
  const fs::path item = fs::canonical(fs::path(path), ec);
  if (ec) return std::unexpected(ec.message());
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return std::unexpected(ec.message());
  const auto [base_end, item_end] = std::mismatch(base.begin(), base.end(), item.begin(), item.end());
  if (base_end != base.end()) return std::unexpected<std::string>("Only exported reports can be shown.");
  return item;
}

}  // namespace velmar::app
