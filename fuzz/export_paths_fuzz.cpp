// The export file name rule and the reveal check over a small reports folder. An accepted export
// name is one entry of the reports folder, made of the allowed characters; an
// accepted path to reveal holds no NUL, lies inside the reports folder and is the path asked for,
// resolved independently.
#include <stdlib.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/report_files.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/random.hpp"

using namespace velmar;
namespace fs = std::filesystem;

namespace {

// Downloads/{VELMAR reports/{q1.html, sub/a.html, out -> ../VELMAR reports old}, VELMAR reports old/x.html},
// removed when the run ends.
struct Downloads {
  fs::path path = fs::temp_directory_path() / ("velmar-fuzz-reports-" + support::uuid_v4());
  fs::path reports;
  Downloads() {
    const fs::path inside = path / app::reports_folder_name;
    fs::create_directories(inside / "sub");
    fs::create_directories(path / "VELMAR reports old");
    std::ofstream(inside / "q1.html") << "q1";
    std::ofstream(inside / "sub" / "a.html") << "a";
    std::ofstream(path / "VELMAR reports old" / "x.html") << "x";
    fs::create_directory_symlink(path / "VELMAR reports old", inside / "out");
    reports = fs::canonical(inside);
  }
  ~Downloads() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& reports() {
  static const Downloads downloads;
  return downloads.reports;
}

void check_export_name(std::string_view requested, std::string_view extension) {
  auto name = app::export_file_name(requested, extension);
  if (!name) return;
  const std::string suffix = "." + std::string(extension);
  fuzz::require(name->ends_with(suffix) && name->size() > suffix.size(), "a name is a stem and the extension");
  const std::string_view stem = std::string_view(*name).substr(0, name->size() - suffix.size());
  fuzz::require(stem.size() <= app::max_export_name_chars, "a stem holds at most 120 characters");
  for (char c : stem)
    fuzz::require((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
                      c == '.' || c == '_',
                  "a stem holds only the allowed characters");
  fuzz::require(stem.front() != '.' && stem.front() != ' ' && stem.back() != '.' && stem.back() != ' ',
                "a stem neither begins nor ends with a dot or a space");
  const fs::path target = reports() / *name;
  fuzz::require(target.parent_path() == reports() && target.filename() == *name, "a name is one entry of the folder");
}

void check_reveal(const std::string& path) {
  auto item = app::exported_file(reports(), path);
  if (!item) return;
  fuzz::require(path.find('\0') == std::string::npos, "an accepted path holds no NUL");
  char resolved[PATH_MAX];
  fuzz::require(::realpath(path.c_str(), resolved) != nullptr && fs::path(resolved) == *item,
                "an accepted path is the path asked for");
  const std::string base = reports().string();
  fuzz::require(item->string() == base || item->string().starts_with(base + "/"), "an accepted path is inside the folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::text_of(data + 1, size - 1);
  check_export_name(rest, (data[0] & 1) ? "csv" : "html");
  // Most paths are asked below the folder, as the page asks them; some as given.
  check_reveal((data[0] & 2) ? std::string(rest) : reports().string() + "/" + std::string(rest));
  return 0;
}
