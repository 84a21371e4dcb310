/*
 * Splits a kind id at its last "@" and checks the two halves separately; any failure carries the
 * code "version_pin".
 */
#include "composition/kind_id.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace velmar::composition {

namespace {

bool valid_head(std::string_view head) {
  auto allowed = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; };
  return head.find('.') != std::string_view::npos && std::ranges::all_of(head, allowed);
}

bool valid_version(std::string_view version) {
  // Refusing a leading zero rules out version 0 as well as forms such as "01".
  if (version.empty() || version.front() == '0') return false;
  if (!std::ranges::all_of(version, [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::uint32_t value = 0;
  // The digits are already checked, so what can still fail here is range: 4294967296 does not fit
  // 32 bits.
  auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), value);
  return error == std::errc{} && end == version.data() + version.size();
}

}  // namespace

Result<void> check_kind_id(std::string_view kind) {
  // With "a.b@1@2" the head is "a.b@1", which valid_head refuses for its "@".
  auto at = kind.rfind('@');
  if (at == std::string_view::npos) return fail("version_pin", kind);
  if (!valid_head(kind.substr(0, at)) || !valid_version(kind.substr(at + 1))) {
    return fail(CodedError::make_owned("version_pin",
                                       std::string(kind) + " needs a permanent namespaced id and positive version."));
  }
  return {};
}

}  // namespace velmar::composition
