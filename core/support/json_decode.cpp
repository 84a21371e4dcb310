/*
 * Turns JSON values into typed C++ values and builds the exact texts of the refusals when they
 * don't fit. The integer readers funnel through integer_of, which reduces a number to a sign and a
 * magnitude before the range check; a wrong kind goes to invalid_type and a wrong range to
 * invalid_value. Errors start with an empty path, and the readers around them prepend their own
 * steps as the error travels outwards. For values that came from text, resolve_duplicates runs
 * before reading to tie repeated keys to their objects, and place_in_text runs after a failure to
 * turn the path or offset into a line and column.
 */
#include "support/json_decode.hpp"

#include <cmath>
#include <cstdio>

#include "support/number_format.hpp"
#include "support/text.hpp"

namespace velmar::support::decode {

std::string debug_string(std::string_view s) {
  std::string out = "\"";
  // The loop has no increment because decode_utf8_at moves i past the character it decodes; start
  // keeps the first byte of that character.
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t c = decode_utf8_at(s, i);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case 0: out += "\\0"; break;
      default:
        if (is_control(c)) {
          // The largest code point, 10ffff, needs ten characters plus the terminator, so 16 bytes
          // are enough.
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          // Copies the original bytes from start to i, so a multi-byte character such as é stays
          // as it was.
          out.append(s.substr(start, i - start));
        }
    }
  }
  out += '"';
  return out;
}

std::string unexpected_text(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: {
      double d = v.get<double>();
      // Infinities and NaN have no JSON form, so they take the plain formatter; finite values keep
      // a visible fraction, as in 3.0, to set them apart from integers.
      if (!std::isfinite(d)) return "floating point `" + format_plain(d) + "`";
      return "floating point `" + format_json_float(d, false) + "`";
    }
    case Json::value_t::string: return "string " + debug_string(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: return "unit value";
  }
  return "unit value";
}

// The wording depends on the count: one name stands alone, two are joined by "or", more are listed
// after "one of". An empty list would give a bare "one of ", which is why unknown_field and
// unknown_variant handle that case before calling.
std::string one_of(const std::vector<std::string_view>& names) {
  std::string out;
  if (names.size() == 1) return "`" + std::string(names[0]) + "`";
  if (names.size() == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`";
    out += names[i];
    out += "`";
  }
  return out;
}
std::string one_of(std::initializer_list<std::string_view> names) {
  return one_of(std::vector<std::string_view>(names));
}

DecodeError invalid_type(const Json& found, std::string_view expected) {
  return DecodeError{"invalid type: " + unexpected_text(found) + ", expected " + std::string(expected), {}};
}
DecodeError invalid_value(std::string_view found_text, std::string_view expected) {
  return DecodeError{"invalid value: " + std::string(found_text) + ", expected " + std::string(expected), {}};
}
DecodeError invalid_length(std::size_t n, std::string_view expected) {
  return DecodeError{"invalid length " + std::to_string(n) + ", expected " + std::string(expected), {}};
}
DecodeError missing_field(std::string_view name) { return DecodeError{"missing field `" + std::string(name) + "`", {}}; }
DecodeError duplicate_field(std::string_view name) {
  return DecodeError{"duplicate field `" + std::string(name) + "`", {}};
}
DecodeError unknown_field(std::string_view name, const std::vector<std::string_view>& expected) {
  if (expected.empty()) return DecodeError{"unknown field `" + std::string(name) + "`, there are no fields", {}};
  return DecodeError{"unknown field `" + std::string(name) + "`, expected " + one_of(expected), {}};
}
DecodeError unknown_variant(std::string_view name, const std::vector<std::string_view>& expected) {
  if (expected.empty()) return DecodeError{"unknown variant `" + std::string(name) + "`, there are no variants", {}};
  return DecodeError{"unknown variant `" + std::string(name) + "`, expected " + one_of(expected), {}};
}

namespace {

std::string integer_text(std::int64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string integer_text(std::uint64_t v) { return "integer `" + std::to_string(v) + "`"; }

// An integer JSON value as (negative?, magnitude); nullopt when it is not an integer.
struct IntegerValue {
  bool negative;
  std::uint64_t unsigned_value;  // when !negative
  std::int64_t signed_value;     // when negative
};
// Unsigned must be tested first, because is_number_integer is also true for unsigned values and
// reading a large one as int64 would change it. A signed value of zero or more, such as a 5 built
// from an int, is moved to the unsigned side, so callers see one form for each number.
std::optional<IntegerValue> integer_of(const Json& v) {
  if (v.is_number_unsigned()) return IntegerValue{false, v.get<std::uint64_t>(), 0};
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i >= 0) return IntegerValue{false, static_cast<std::uint64_t>(i), 0};
    return IntegerValue{true, 0, i};
  }
  return std::nullopt;
}

// A float is refused as a wrong type even when it is whole, so 3.0 is not accepted as 3. An
// integer outside T is a wrong value instead: for uint32_t, 4294967295 passes while 4294967296 and
// -1 are refused.
template <class T>
DecodeResult<T> read_unsigned(const Json& v, std::string_view expected) {
  auto i = integer_of(v);
  if (!i) return std::unexpected(invalid_type(v, expected));
  if (i->negative) return std::unexpected(invalid_value(integer_text(i->signed_value), expected));
  if (i->unsigned_value > std::numeric_limits<T>::max())
    return std::unexpected(invalid_value(integer_text(i->unsigned_value), expected));
  return static_cast<T>(i->unsigned_value);
}

}  // namespace

DecodeResult<std::uint64_t> U64Reader::read(const Json& v, const DecodeContext&) const {
  return read_unsigned<std::uint64_t>(v, "u64");
}
DecodeResult<std::uint32_t> U32Reader::read(const Json& v, const DecodeContext&) const {
  return read_unsigned<std::uint32_t>(v, "u32");
}
DecodeResult<std::int64_t> I64Reader::read(const Json& v, const DecodeContext&) const {
  auto i = integer_of(v);
  if (!i) return std::unexpected(invalid_type(v, "i64"));
  if (i->negative) return i->signed_value;
  // The comparison is made in uint64_t so that 9223372036854775808, one above the int64 maximum,
  // is refused before the cast could turn it negative.
  if (i->unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::unexpected(invalid_value(integer_text(i->unsigned_value), "i64"));
  return static_cast<std::int64_t>(i->unsigned_value);
}
DecodeResult<double> F64Reader::read(const Json& v, const DecodeContext&) const {
  if (v.is_number_float()) return v.get<double>();
  // Integers beyond 2^53 may be rounded here, since a double cannot hold all of them exactly.
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  return std::unexpected(invalid_type(v, "f64"));
}
DecodeResult<bool> BoolReader::read(const Json& v, const DecodeContext&) const {
  if (v.is_boolean()) return v.get<bool>();
  return std::unexpected(invalid_type(v, "a boolean"));
}
DecodeResult<std::string> StringReader::read(const Json& v, const DecodeContext&) const {
  if (v.is_string()) return v.get_ref<const std::string&>();
  return std::unexpected(invalid_type(v, "a string"));
}
DecodeResult<Json> MapReader::read(const Json& v, const DecodeContext&) const {
  if (v.is_object()) return v;
  return std::unexpected(invalid_type(v, "a map"));
}

// Walks each recorded path from the root down to the object that holds the repeated key. The
// results point into doc, and record readers compare object addresses, so doc must stay alive and
// unchanged and its own value must be read, not a copy. A path that no longer leads anywhere drops
// its entry.
std::vector<ResolvedDuplicate> resolve_duplicates(const ParsedJson& doc) {
  std::vector<ResolvedDuplicate> out;
  for (const auto& d : doc.duplicates) {
    const Json* v = &doc.value;
    for (const auto& s : d.path) {
      if (v == nullptr) break;
      if (s.is_index) {
        v = v->is_array() && s.index < v->size() ? &(*v)[s.index] : nullptr;
      } else if (v->is_object()) {
        auto it = v->find(s.key);
        v = it == v->end() ? nullptr : &*it;
      } else {
        v = nullptr;
      }
    }
    if (v != nullptr) out.push_back(ResolvedDuplicate{v, &d});
  }
  return out;
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

// A known offset wins, as for a duplicate key, where the path alone could not tell which
// occurrence is meant. Otherwise the place is the end of the value at the path; with an empty
// path, as for a field missing from the root, that is the end of the whole document value.
JsonError place_in_text(const DecodeError& e, std::string_view text) {
  std::size_t end = e.offset ? *e.offset : locate_value_end(text, e.path);
  TextPosition p = position_of(text, end);
  return JsonError{e.message, p.line, p.column};
}

}  // namespace velmar::support::decode
