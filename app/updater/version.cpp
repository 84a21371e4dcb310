/*
 * Parses version text into numbers and identifier lists, writes it back, and orders two versions.
 * parse_version() cuts the text from the right, build part first, then pre-release, then the three
 * numbers, and each piece must pass its own character rules. The comparison walks the same parts
 * from the left and stops at the first difference. Parsing works on views into the caller's text,
 * and the identifiers are copied into the Version, so the result does not depend on that text.
 */
#include "app/updater/version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace velmar::app::updater {
namespace {

using support::Result;

support::CodedError bad_version(std::string_view text) {
  return support::CodedError::make_owned("update_manifest", "\"" + std::string(text) + "\" is not a semantic version.");
}

bool all_digits(std::string_view s) { return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; }); }

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A number part: digits, no leading zero, fits 64 bits.
bool read_number(std::string_view s, std::uint64_t& out) {
  // The digit test comes first and refuses an empty part, so s[0] exists when it is read. A single
  // 0 is allowed.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // Digits beyond 64 bits make from_chars report an error, so 18446744073709551616 is refused and
  // does not wrap to 0.
  return ec == std::errc() && end == s.data() + s.size();
}

// Keeps empty parts and returns at least one part, even for empty text. "a..b" gives "a", "" and
// "b", which lets the callers refuse the empty one.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Pre-release identifiers must not be numeric with a leading zero; build identifiers may be.
bool read_identifiers(std::string_view s, bool numeric_leading_zero_ok, std::vector<std::string>& out) {
  for (std::string_view id : split(s, '.')) {
    if (!identifier_chars(id)) return false;
    if (!numeric_leading_zero_ok && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    out.emplace_back(id);
  }
  return true;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_num = all_digits(a), b_num = all_digits(b);
  if (a_num && b_num) {
    // Compare numerically without overflow: strip leading zeros (build metadata may have them).
    auto strip = [](std::string_view s) { return s.substr(std::min(s.find_first_not_of('0'), s.size())); };
    std::string_view x = strip(a), y = strip(b);
    // With leading zeros gone, the longer number is the larger, and equal lengths compare digit by
    // digit as text. So 2 is below 11, and 007 equals 7.
    if (auto c = x.size() <=> y.size(); c != 0) return c;
    return x.compare(y) <=> 0;
  }
  // A numeric identifier ranks below one with letters or a hyphen.
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  // When all shared positions are equal, the shorter list is lower: alpha is below alpha.1.
  return a.size() <=> b.size();
}

void append_identifiers(std::string& out, char lead, const std::vector<std::string>& ids) {
  // An empty list adds nothing, not even the lead; beta and 1 with lead '-' give "-beta.1".
  for (std::size_t i = 0; i < ids.size(); ++i) {
    out += i == 0 ? lead : '.';
    out += ids[i];
  }
}

}  // namespace

std::string Version::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  append_identifiers(out, '-', pre);
  append_identifiers(out, '+', build);
  return out;
}

Result<Version> parse_version(std::string_view text) {
  // Text made only of v characters finds no other character; the min turns that into an empty
  // rest, which fails below, where substr would throw on npos.
  std::string_view rest = text.substr(std::min(text.find_first_not_of('v'), text.size()));
  Version v;
  // The plus must be found before the dash, because a build identifier may contain a dash. For
  // 1.2.3+a-b this leaves 1.2.3 with the build a-b; cutting at the dash first would leave 1.2.3+a
  // as the numbers and refuse it.
  std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    if (!read_identifiers(rest.substr(plus + 1), true, v.build))
      return support::fail(bad_version(text));
    rest = rest.substr(0, plus);
  }
  std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    if (!read_identifiers(rest.substr(dash + 1), false, v.pre)) return support::fail(bad_version(text));
    rest = rest.substr(0, dash);
  }
  auto core = split(rest, '.');
  if (core.size() != 3 || !read_number(core[0], v.major) || !read_number(core[1], v.minor) ||
      !read_number(core[2], v.patch))
    return support::fail(bad_version(text));
  return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // An empty list means a release, which ranks higher. Without this test compare_identifiers()
  // would put the shorter, empty list first and rank 1.0.0 below 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  return compare_identifiers(a.build, b.build);
}

}  // namespace velmar::app::updater
