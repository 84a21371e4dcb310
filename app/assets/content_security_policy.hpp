#pragma once
// The page's content security policy: directives in their fixed order, each "name sources;", one
// blank between them. Each page served gets its nonces and the assets' script hash added.
//   auto policy = ContentSecurityPolicy::page_policy();
//   policy.add_source("script-src", "'nonce-abc'");
//   policy.text();  // "default-src 'self' customprotocol: asset:; ... script-src 'self' 'nonce-abc';"
#include <string>
#include <string_view>
#include <vector>

namespace velmar::app {

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

class ContentSecurityPolicy {
 public:
  explicit ContentSecurityPolicy(std::vector<PolicyDirective> directives) : directives_(std::move(directives)) {}

  // default-src, connect-src, style-src and script-src of the window's page.
  [[nodiscard]] static ContentSecurityPolicy page_policy();

  [[nodiscard]] bool has(std::string_view directive) const;
  // Appends a source to a directive the policy has; a missing directive is left missing.
  void add_source(std::string_view directive, std::string source);
  [[nodiscard]] std::string text() const;

 private:
  std::vector<PolicyDirective> directives_;
};

}  // namespace velmar::app
