/*
 * Checks the built-in context and the three validators that guard its version, update endpoint and
 * public key. The first test builds the context from an empty asset table, so it sees the fixed
 * settings and also what happens with no page embedded. The second feeds each validator accepted
 * and refused texts and looks only at whether a value came back.
 */
#include "app/generated_context.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::app {
namespace {

TEST(GeneratedContext, FixesIdentityWindowPolicyAndUpdaterSettings) {
  auto context = generate_context(AssetTable{});
  // An assertion rather than an expectation: the lines below dereference the result, which holds
  // no context on failure.
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->product_name, "VELMAR");
  EXPECT_EQ(context->version, "0.16.2");
  EXPECT_EQ(context->semantic_version, (SemanticVersion{0, 16, 2}));
  EXPECT_EQ(context->identifier, "com.velmar.ide");
  const WindowConfig& w = context->window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "VELMAR");
  EXPECT_EQ(w.page, "/index.html");
  EXPECT_EQ((std::vector{w.width, w.height, w.min_width, w.min_height}), (std::vector{1100, 720, 500, 350}));
  EXPECT_TRUE(w.centred && w.resizable && w.dark_theme);
  EXPECT_FALSE(w.native_file_drop || w.zoom_keys);
  EXPECT_EQ((std::vector<int>{w.background.r, w.background.g, w.background.b, w.background.a}),
            (std::vector<int>{0, 0, 0, 255}));
  // Pins the policy by its length, so an edit that adds or drops a character must change this
  // number too.
  EXPECT_EQ(context->policy.text().size(), 141u);
  // Stops the test before endpoints[0] is read from an empty list.
  ASSERT_EQ(context->updater.endpoints.size(), 1u);
  EXPECT_TRUE(check_update_endpoint(context->updater.endpoints[0]));
  EXPECT_EQ(context->updater.public_key.size(), 152u);
  EXPECT_EQ(context->updater.windows_install_mode, "quiet");
  EXPECT_EQ(context->package.package_name, "velmar");
  EXPECT_FALSE(context->icon_png) << "no page, no icon; the window opens without one";
  EXPECT_FALSE(context->assets->find("/")) << "an empty table serves nothing";
}

TEST(GeneratedContext, VersionEndpointAndKeyChecks) {
  // Exactly three numeric parts pass: two parts, four parts, a leading letter, a letter as a part
  // and empty text are all refused.
  for (auto [text, ok] : std::vector<std::pair<std::string_view, bool>>{
           {"0.16.2", true}, {"10.0.1", true}, {"0.16", false}, {"0.16.2.1", false}, {"v0.16.2", false},
           {"0.16.x", false}, {"", false}}) {
    EXPECT_EQ(parse_semantic_version(text).has_value(), ok) << text;
  }
  // Each refused URL breaks one rule: plain http, a placeholder, a query after the file name, or
  // no host.
  for (auto [url, ok] : std::vector<std::pair<std::string_view, bool>>{
           {"https://updates.example.test/latest.json", true},
           {"https://updates.example.test/app/latest.json", true},
           {"http://updates.example.test/latest.json", false},
           {"https://updates.example.test/{{target}}/latest.json", false},
           {"https://updates.example.test/latest.json?x=1", false},
           {"https:///latest.json", false}}) {
    EXPECT_EQ(check_update_endpoint(url).has_value(), ok) << url;
  }
  // "untrusted comment: k\nRWQ\n" and a single line without the comment.
  EXPECT_TRUE(check_update_public_key("dW50cnVzdGVkIGNvbW1lbnQ6IGsKUldRCg=="));
  EXPECT_FALSE(check_update_public_key("UldRCg=="));
  EXPECT_FALSE(check_update_public_key("not base64!"));
}

}  // namespace
}  // namespace velmar::app
