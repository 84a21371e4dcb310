/*
 * Checks how the command line ties the world-data override to its signing key: both are accepted
 * together, while a key of the wrong length, or one without the override, is refused with an exact
 * message.
 */
#include "app/host/loopback/page_host_options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::app {
namespace {

std::expected<PageHostOptions, std::string> parse(std::vector<const char*> args) {
  // The program name fills the first slot, as argv[0] does, so each case lists only its real
  // arguments.
  args.insert(args.begin(), "velmar-page-host");
  return parse_page_host_options(args);
}

TEST(PageHostOptions, AWorldDataFakeComesWithTheKeyItSignsWith) {
  const std::string key(64, 'a');
  auto options = parse({"--data-dir", "/tmp/d", "--service", "world-data=http://127.0.0.1:5000", "--world-data-key",
                        key.c_str()});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->app.services.world_data, "http://127.0.0.1:5000");
  EXPECT_EQ(options->app.services.world_data_key, key);
  EXPECT_TRUE(parse({"--data-dir", "/tmp/d"})->app.services.world_data_key.empty()) << "the built-in key";

  // 62 digits still make whole bytes, so this case fails on the length and not on an odd digit.
  const std::string short_key(62, 'a');
  EXPECT_EQ(parse({"--data-dir", "/tmp/d", "--service", "world-data=http://x", "--world-data-key", short_key.c_str()})
                .error(),
            "--world-data-key takes 64 hexadecimal digits");
  EXPECT_EQ(parse({"--data-dir", "/tmp/d", "--world-data-key", key.c_str()}).error(),
            "--world-data-key needs --service world-data=URL");
}

}  // namespace
}  // namespace velmar::app
