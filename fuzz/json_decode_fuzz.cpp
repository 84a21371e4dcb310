// The record decoders over strict JSON text: a record of every reader kind, in object or array form,
// nested and in lists, with unknown keys refused or ignored and repeated fields refused.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "support/json_decode.hpp"

using namespace velmar;
namespace decode = support::decode;

namespace {

// Feeds one input to two readers of the same record type, a lenient and a strict one, and then
// checks that the lenient reader accepts a parsed value exactly when it accepts the text. The
// inner readers are built first and handed by reference into the outer ones, which use them for a
// single record and for a list. The readers are static and shared by later runs, so they must hold
// no state from an earlier input.
enum class Side { entry, exit, other };

struct Inner {
  double x = 0;
  std::uint32_t count = 0;
  std::optional<std::string> label;
};

// Each field takes a different decoder in outer_reader, so a new decoder kind needs a field here
// and an entry there.
struct Outer {
  std::uint64_t id = 0;
  std::int64_t offset = 0;
  bool on = false;
  std::string name;
  Side side = Side::entry;
  Inner inner;
  std::vector<Inner> items;
  std::pair<double, std::string> pair;
  support::Json extra;
  support::Json params = support::Json::object();
};

// Both records are static because the reference returned must outlive the call: the static outer
// readers are built on it. The conditional returns either one by reference, so the two field lists
// must keep the same types and differ in policy alone.
const auto& inner_reader(decode::UnknownKeys unknown) {
  static const auto ignore = decode::record<Inner>(
      "Inner", decode::KeyPolicy{}, decode::field("x", &Inner::x, decode::f64),
      decode::field("count", &Inner::count, decode::u32),
      decode::optional_field("label", &Inner::label, decode::optional(decode::string)));
  static const auto refuse = decode::record<Inner>(
      "Inner", decode::KeyPolicy{.unknown = decode::UnknownKeys::refuse}, decode::field("x", &Inner::x, decode::f64),
      decode::field("count", &Inner::count, decode::u32),
      decode::optional_field("label", &Inner::label, decode::optional(decode::string)));
  return unknown == decode::UnknownKeys::ignore ? ignore : refuse;
}

// The policy given governs the outer record's keys only; the inner record keeps the one it was
// built with, so a caller wanting strictness throughout must choose both. Side::other has no text
// of its own in the table: it is passed apart, as the variant's fallback.
template <class InnerReader>
auto outer_reader(decode::KeyPolicy policy, const InnerReader& inner) {
  return decode::record<Outer>(
      "Outer", policy, decode::field("id", &Outer::id, decode::u64),
      decode::optional_field("offset", &Outer::offset, decode::i64),
      decode::field("on", &Outer::on, decode::boolean), decode::field("name", &Outer::name, decode::string),
      decode::field("side", &Outer::side,
                    decode::variant<Side>({{"entry", Side::entry}, {"exit", Side::exit}}, Side::other)),
      decode::field("inner", &Outer::inner, decode::ref(inner)),
      decode::optional_field("items", &Outer::items, decode::array_of(decode::ref(inner))),
      decode::optional_field("pair", &Outer::pair, decode::pair_of(decode::f64, decode::string)),
      decode::optional_field("extra", &Outer::extra, decode::any),
      decode::optional_field("params", &Outer::params, decode::map));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  static const auto lenient = outer_reader(decode::KeyPolicy{.duplicates = decode::DuplicateFields::last_wins},
                                           inner_reader(decode::UnknownKeys::ignore));
  static const auto strict = outer_reader(decode::KeyPolicy{.unknown = decode::UnknownKeys::refuse},
                                          inner_reader(decode::UnknownKeys::refuse));
  auto loose = decode::from_text(lenient, text);
  auto tight = decode::from_text(strict, text);
  // The messages are built and dropped, so that formatting an error is exercised on arbitrary
  // input too.
  if (!tight) (void)tight.error().text();
  if (!loose) (void)loose.error().text();
  // Only the lenient reader is compared. A parsed object holds one entry per key, so a repeat
  // visible in the text is gone from the value, and a reader that refuses repeats could rightly
  // answer differently.
  if (auto value = support::parse_json(text)) {
    auto from_value = decode::from_value(lenient, *value);
    fuzz::require(from_value.has_value() == loose.has_value(), "a value reads as its text does");
    (void)decode::argument(*value, "fuzz_command", "inner", decode::ref(inner_reader(decode::UnknownKeys::refuse)));
  }
  return 0;
}
