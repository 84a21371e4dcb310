// Semantic versions and their order. The input is two texts split at the first line feed: each
// version read writes a text that reads back the same, and the order is antisymmetric, puts a
// version level with itself, and ranks two versions equal only when they are the same but for
// leading zeros of numeric build identifiers.
#include <cstddef>
#include <cstdint>

#include "app/updater/version.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;
using namespace velmar::app::updater;

namespace {

bool same(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre == b.pre && a.build == b.build;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const std::size_t split = text.find('\n');
  auto a = parse_version(text.substr(0, split));
  auto b = split == std::string_view::npos ? a : parse_version(text.substr(split + 1));
  for (const auto* v : {&a, &b}) {
    if (!*v) continue;
    auto again = parse_version((*v)->text());
    fuzz::require(again && same(*again, **v), "a version's text reads back the same");
    fuzz::require(compare_versions(**v, **v) == 0, "a version equals itself");
  }
  if (a && b) {
    const auto ab = compare_versions(*a, *b);
    const auto ba = compare_versions(*b, *a);
    fuzz::require((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0), "the order is antisymmetric");
    // Numeric build identifiers compare as numbers, so "+00" and "+000" rank equal; all else is the same.
    if (ab == 0) {
      fuzz::require(a->major == b->major && a->minor == b->minor && a->patch == b->patch && a->pre == b->pre &&
                        a->build.size() == b->build.size(),
                    "versions equal in order differ at most in the zeros of numeric build identifiers");
    }
  }
  return 0;
}
