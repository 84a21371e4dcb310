/*
 * Keeps the policy as an ordered list of directives, lets callers append sources to those present,
 * and joins the list into one text.
 */
#include "app/assets/content_security_policy.hpp"

#include <algorithm>

namespace velmar::app {

ContentSecurityPolicy ContentSecurityPolicy::page_policy() {
  // connect-src names the shell's local IPC origin, through which page calls reach the core.
  return ContentSecurityPolicy({
      {"default-src", {"'self'", "customprotocol:", "asset:"}},
      {"connect-src", {"'self'", "ipc:", "http://ipc.localhost"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'"}},
  });
}

bool ContentSecurityPolicy::has(std::string_view directive) const {
  return std::ranges::any_of(directives_, [&](const PolicyDirective& d) { return d.name == directive; });
}

void ContentSecurityPolicy::add_source(std::string_view directive, std::string source) {
  auto found = std::ranges::find(directives_, directive, &PolicyDirective::name);
  // Browsers use default-src for a missing fetch directive; creating one here would replace that
  // fallback with the new source alone.
  if (found != directives_.end()) found->sources.push_back(std::move(source));
}

std::string ContentSecurityPolicy::text() const {
  std::string out;
  for (const auto& directive : directives_) {
    // The blank goes before each directive except the first, so the text ends in ";" without a
    // trailing blank.
    if (!out.empty()) out += ' ';
    out += directive.name;
    for (const auto& source : directive.sources) out += ' ' + source;
    out += ';';
  }
  return out;
}

}  // namespace velmar::app
