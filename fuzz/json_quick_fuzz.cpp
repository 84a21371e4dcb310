// The arguments' fast road against the full parsers: for every text nlohmann's value, down to each
// number's kind and bits, and a discarded value exactly where nlohmann gives one; and on the strict
// road the strict reader's value or failure.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "support/json_quick.hpp"
#include "support/json_reader.hpp"

using namespace velmar;

namespace {

bool identical(const support::Json& a, const support::Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case support::Json::value_t::discarded: return true;
    case support::Json::value_t::number_float:
      return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
    case support::Json::value_t::array:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!identical(a[i], b[i])) return false;
      return true;
    case support::Json::value_t::object: {
      if (a.size() != b.size()) return false;
      for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x.key() != y.key() || !identical(*x, *y)) return false;
      return true;
    }
    default: return a == b;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const support::Json quick = support::parse_json_or_discarded(text);
  fuzz::require(identical(quick, support::Json::parse(text, nullptr, false)), "the fast road reads as nlohmann reads");
  const auto strict_quick = support::parse_json_quick(text);
  const auto strict = support::parse_json(text);
  fuzz::require(strict_quick.has_value() == strict.has_value(), "the strict road accepts what the strict reader does");
  fuzz::require(strict ? identical(*strict_quick, *strict) : strict_quick.error() == strict.error(),
                "the strict road reads as the strict reader reads");
  return 0;
}
