/*
 * Checks the order in which folders are chosen, with a map standing in for the process environment
 * so that the real variables have no influence.
 */
#include "app/app_paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velmar::app {
namespace {

Environment fake_env(std::map<std::string, std::string, std::less<>> vars) {
  // The lambda owns the map, so the lookup stays valid after the argument is gone. The map's
  // std::less<> lets find take a string_view directly.
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AppPaths, XdgFoldersWinOverHomeDefaults) {
  struct Case {
    std::map<std::string, std::string, std::less<>> vars;
    std::string data, downloads;
  };
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/com.velmar.ide", "/home/u/Downloads"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"XDG_DOWNLOAD_DIR", "/dl"}}, "/d/com.velmar.ide", "/dl"},
      // Relative XDG values do not count.
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel"}, {"XDG_DOWNLOAD_DIR", "x"}},
       "/home/u/.local/share/com.velmar.ide", "/home/u/Downloads"},
  };
  for (const auto& c : cases) {
    auto paths = resolve_app_paths(fake_env(c.vars));
    ASSERT_TRUE(paths.data_dir.has_value());
    ASSERT_TRUE(paths.downloads_dir.has_value());
    EXPECT_EQ(paths.data_dir->string(), c.data);
    EXPECT_EQ(paths.downloads_dir->string(), c.downloads);
  }
}

TEST(AppPaths, NoHomeLeavesAnErrorTextInsteadOfAFolder) {
  // HOME is missing but the Downloads variable is set: one folder fails while the other still
  // resolves, because each carries its own result.
  auto paths = resolve_app_paths(fake_env({{"XDG_DOWNLOAD_DIR", "/dl"}}));
  ASSERT_FALSE(paths.data_dir.has_value());
  EXPECT_NE(paths.data_dir.error().find("HOME is not set"), std::string::npos);
  EXPECT_EQ(paths.downloads_dir.value().string(), "/dl");
}

}  // namespace
}  // namespace velmar::app
