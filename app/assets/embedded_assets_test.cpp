/*
 * Tests the serving rule, the nonces and the policy text on a small table compressed at run time.
 * Most cases use a counting nonce source, so values differ from each other but stay readable; one
 * test covers the random source. The expected policy is built from the nonces found in the served
 * body, which proves that both agree.
 */
#include "app/assets/embedded_assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

namespace velmar::app {
namespace {

std::string compress(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  // The size goes in as the room available and comes back as the number of bytes written, to which
  // the buffer is then cut.
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// Two scripts share one placeholder, so replacing just the first occurrence would be noticed.
constexpr std::string_view host_document =
    R"(<style nonce="__VELMAR_STYLE_NONCE__"></style><script nonce="__VELMAR_SCRIPT_NONCE__">1</script>)"
    R"(<script nonce="__VELMAR_SCRIPT_NONCE__">2</script>)";

// A small page: the host document, a script, a page in a folder and a page with an inline script.
struct Fixture {
  // Must stay declared before the file list: members are initialised in this order, and the
  // entries below are views into these strings. A copied fixture would still point into the
  // original.
  std::vector<std::string> stored = {compress(host_document), compress("console.log(1)"), compress("docs"),
                                     compress("about")};
  std::vector<std::string_view> about_hashes = {"'sha256-inline'"};
  std::vector<EmbeddedFile> files = {
      {"/index.html", "text/html", stored[0], {}},
      {"/assets/index-abc.js", "text/javascript", stored[1], {}},
      {"/docs/index.html", "text/html", stored[2], {}},
      {"/about.html", "text/html", stored[3], about_hashes},
  };
  AssetTable table{files, "'sha256-entry'"};
};

// The quoted text after `prefix`, or empty.
std::string quoted_after(const std::string& text, std::string_view prefix) {
  auto at = text.find(prefix);
  if (at == std::string::npos) return {};
  // Moves past the prefix, so the result runs from there up to the next quote, without either
  // quote.
  at += prefix.size();
  return text.substr(at, text.find('"', at) - at);
}

std::string counting_nonce() {
  // The counter runs on across tests in the same process, so no test may expect a fixed value such
  // as "n1".
  static int next = 0;
  return "n" + std::to_string(++next);
}

TEST(EmbeddedAssets, ServingRuleFindsTheFileOrFallsBackToTheHostDocument) {
  Fixture f;
  EmbeddedAssets assets(f.table, ContentSecurityPolicy::page_policy(), counting_nonce);
  struct Case {
    std::string_view request;
    std::string_view body_start;
    std::string_view type;
  };
  // Covers exact paths, one trailing slash, the added ".html", the folder's index and the
  // fallback. A missing script also yields the host document with its HTML type, not an error.
  for (const Case& c : std::vector<Case>{
           {"/", "<style", "text/html"},
           {"", "<style", "text/html"},
           {"/index.html", "<style", "text/html"},
           {"/assets/index-abc.js", "console.log(1)", "text/javascript"},
           {"/assets/index-abc.js/", "console.log(1)", "text/javascript"},
           {"/about", "about", "text/html"},
           {"/about/", "about", "text/html"},
           {"/docs", "docs", "text/html"},
           {"/docs/", "docs", "text/html"},
           {"/missing", "<style", "text/html"},
           {"/missing.html", "<style", "text/html"},
           {"/assets/other.js", "<style", "text/html"},
           {"//", "<style", "text/html"},
       }) {
    auto asset = assets.find(c.request);
    ASSERT_TRUE(asset) << c.request;
    EXPECT_TRUE(asset->body.starts_with(c.body_start)) << c.request << ": " << asset->body;
    EXPECT_EQ(asset->content_type, c.type) << c.request;
  }
}

TEST(EmbeddedAssets, OnlyHtmlCarriesThePolicyAndEachLoadGetsFreshNonces) {
  Fixture f;
  EmbeddedAssets assets(f.table, ContentSecurityPolicy::page_policy(), counting_nonce);
  // Files of other types skip the nonce step, so their policy stays empty.
  EXPECT_EQ(assets.find("/assets/index-abc.js")->content_security_policy, "");

  auto first = assets.find("/");
  auto second = assets.find("/");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body.find("__VELMAR_"), std::string::npos) << "every placeholder is replaced";
  std::string style = quoted_after(first->body, "<style nonce=\"");
  std::string script = quoted_after(first->body, "<script nonce=\"");
  // An empty text would mean that the tag was not found, and the comparisons below would then say
  // little.
  ASSERT_FALSE(style.empty() || script.empty());
  EXPECT_NE(style, script);
  EXPECT_EQ(first->content_security_policy,
            "default-src 'self' customprotocol: asset:; connect-src 'self' ipc: http://ipc.localhost; "
            "style-src 'self' 'unsafe-inline' 'nonce-" + style + "'; "
            "script-src 'self' 'nonce-" + script + "' 'sha256-entry';");
  EXPECT_NE(first->content_security_policy, second->content_security_policy) << "a new page load, new nonces";
  EXPECT_NE(first->body, second->body);

  // This page has no placeholders, yet its policy still gets nonces. The hash of its own inline
  // script comes last, after the table's entry hash.
  auto about = assets.find("/about");
  EXPECT_TRUE(about->content_security_policy.ends_with("'sha256-entry' 'sha256-inline';"))
      << about->content_security_policy;
}

TEST(EmbeddedAssets, NoncesGoOnlyToDirectivesThePolicyHas) {
  Fixture f;
  // Without script-src and style-src no nonce is drawn and the placeholders stay in the body. The
  // table's entry hash is dropped too, since there is no directive to take it.
  EmbeddedAssets assets(f.table, ContentSecurityPolicy({PolicyDirective{"default-src", {"'self'"}}}), counting_nonce);
  auto page = assets.find("/");
  EXPECT_EQ(page->content_security_policy, "default-src 'self';");
  EXPECT_NE(page->body.find("__VELMAR_STYLE_NONCE__"), std::string::npos);
}

TEST(EmbeddedAssets, NoHostDocumentAndDamagedFilesAreNotServed) {
  std::string damaged = "not brotli at all";
  // The entry views the damaged text, and the table views this list, so both must outlive the
  // assets object.
  std::vector<EmbeddedFile> files = {{"/app.js", "text/javascript", damaged, {}}};
  EmbeddedAssets assets(AssetTable{files, ""}, ContentSecurityPolicy::page_policy(), counting_nonce);
  EXPECT_FALSE(assets.find("/app.js"));
  // The table has no "/index.html", so the fallback finds nothing either.
  EXPECT_FALSE(assets.find("/"));
  EXPECT_FALSE(assets.file("/app.js"));
}

TEST(EmbeddedAssets, RandomNoncesAreBase64OfSixteenBytesAndDiffer) {
  std::string a = random_nonce(), b = random_nonce();
  // 15 of the 16 bytes fill five groups of four characters; the last byte gives two more and "==",
  // which makes 24.
  EXPECT_EQ(a.size(), 24u);
  EXPECT_TRUE(a.ends_with("=="));
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(ContentSecurityPolicy, PageTextHasItsDirectivesInOrder) {
  auto policy = ContentSecurityPolicy::page_policy();
  std::string text = policy.text();
  EXPECT_EQ(text.size(), 141u);
  EXPECT_EQ(text,
            "default-src 'self' customprotocol: asset:; connect-src 'self' ipc: http://ipc.localhost; "
            "style-src 'self' 'unsafe-inline'; script-src 'self';");
  EXPECT_TRUE(policy.has("script-src"));
  EXPECT_FALSE(policy.has("img-src"));
  policy.add_source("img-src", "'self'");
  EXPECT_EQ(policy.text(), text) << "a missing directive is not created";
}

}  // namespace
}  // namespace velmar::app
