/*
 * Serialises a Json tree into compact bytes by appending to one string. The recursive write
 * handles each value by type and hands consecutive numbers in an array to write_number_run, which
 * formats them in place in the string's buffer. Strings and keys pass a UTF-8 check before their
 * escapes are written, and floats must be finite before they reach put_float. The first error ends
 * the recursion and leaves the text written so far in the output; json_to_vec drops that text,
 * while append_json leaves it with the caller.
 */
#include "support/json.hpp"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "support/number_format.hpp"
#include "support/text.hpp"

namespace velmar::support {

std::string JsonError::text() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

// 0: unchanged; otherwise the escape letter ('u' for \u00xx).
constexpr auto kEscape = [] {
  std::array<char, 256> t{};
  // This must come first: the assignments after it replace 'u' for the control bytes that have a
  // short escape. Bytes from 0x7f up stay 0 and pass unchanged.
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}();

void append_u64(std::string& out, std::uint64_t v) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  // Digits come out last first, so they fill the buffer from its end; the do-while makes 0 give
  // "0". The longest value has 20 digits.
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(p, static_cast<std::size_t>(end - p));
}

void append_i64(std::string& out, std::int64_t v) {
  if (v < 0) {
    out.push_back('-');
    // The negation is done in unsigned arithmetic because -INT64_MIN does not fit an int64_t;
    // there the subtraction gives 2^63, printed as 9223372036854775808.
    append_u64(out, static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v));
  } else {
    append_u64(out, static_cast<std::uint64_t>(v));
  }
}

// Room for the longest number form ("-1.2345678901234567e-308") and for what write_json_float
// may store past its text.
constexpr std::size_t kMaxFloatChars = kJsonFloatRoom;

JsonError non_finite() { return JsonError{"a non-finite float cannot be written as JSON", 0, 0}; }
JsonError bad_utf8() { return JsonError{"a JSON string is not valid UTF-8", 0, 0}; }

// The form of write_json_float, with a shortcut for the values that fill report series: a whole
// number below 1e16 is its digits and ".0" (doubles there are at most 2 apart, so no shorter digits
// read back to it). `p` has room for kMaxFloatChars bytes; finite d only.
char* put_float(double d, char* p) {
  const double a = std::fabs(d);
  // The bound also keeps the cast to uint64_t below in range.
  if (a < 1e16 && a == std::floor(a)) {
    // signbit rather than d < 0, so that negative zero is written as "-0.0".
    if (std::signbit(d)) *p++ = '-';
    p = std::to_chars(p, p + kMaxFloatChars, static_cast<std::uint64_t>(a)).ptr;
    *p++ = '.';
    *p++ = '0';
    return p;
  }
  return p + write_json_float(d, p);
}

char* put_number(const Json& v, char* p) {
  switch (v.type()) {
    case Json::value_t::number_integer:
      return std::to_chars(p, p + kMaxFloatChars, v.get_ref<const Json::number_integer_t&>()).ptr;
    case Json::value_t::number_unsigned:
      return std::to_chars(p, p + kMaxFloatChars, v.get_ref<const Json::number_unsigned_t&>()).ptr;
    // Callers pass only numbers, so what is left here is a float, already found finite.
    default:
      return put_float(v.get_ref<const Json::number_float_t&>(), p);
  }
}

bool is_finite_number(const Json& v) { return !v.is_number_float() || std::isfinite(v.get_ref<const Json::number_float_t&>()); }

// Writes the numbers from a[i] on (the series of a report) straight into the buffer; returns the
// index after them, or the error of a non-finite float.
JsonResult<std::size_t> write_number_run(std::string& out, const Json::array_t& a, std::size_t i) {
  std::size_t end = i;
  while (end < a.size() && a[end].is_number()) ++end;
  const std::size_t old_size = out.size();
  // Each number gets its full room plus one byte for a comma, so the loop below needs no bounds
  // checks.
  const std::size_t room = old_size + (end - i) * (kMaxFloatChars + 1);
  // Asking for at least twice the capacity keeps many short runs, as in an array of small arrays,
  // from copying the whole output at each one.
  if (out.capacity() < room) out.reserve(std::max(out.capacity() * 2, room));
  bool finite = true;
  out.resize_and_overwrite(room, [&](char* buf, std::size_t) {
    char* p = buf + old_size;
    for (std::size_t k = i; k < end; ++k) {
      if (!is_finite_number(a[k])) {
        // The lambda can only return a length, so the error travels out through this flag. The
        // check precedes the comma, so the kept text ends after the last good number.
        finite = false;
        break;
      }
      // Tested against 0, not i: a run that starts later in the array still needs a comma after
      // the element before it.
      if (k != 0) *p++ = ',';
      p = put_number(a[k], p);
    }
    return static_cast<std::size_t>(p - buf);
  });
  if (!finite) return std::unexpected(non_finite());
  return end;
}

// Appends `s` as a JSON string; false when it is not valid UTF-8. Printable ASCII without quotes
// or backslashes (every key of a report) is copied as it stands.
bool append_checked_string(std::string& out, std::string_view s) {
  // Bytes from 0x80 up fail this test whether char is signed (negative) or unsigned (above 0x7e).
  // An empty string counts as plain.
  const bool plain = std::ranges::all_of(s, [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  if (plain) {
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return true;
  }
  // Checked before anything is appended, so a rejected string adds no bytes.
  if (!is_valid_utf8(s)) return false;
  append_json_string(out, s);
  return true;
}

}  // namespace

JsonResult<void> append_json_key(std::string& out, std::string_view key) {
  if (!append_checked_string(out, key)) return std::unexpected(bad_utf8());
  out.push_back(':');
  return {};
}

void append_json_float(std::string& out, double finite) {
  const std::size_t size = out.size();
  // The string is grown by the full room, then cut to the length returned, which counts the old
  // text too.
  out.resize_and_overwrite(size + kMaxFloatChars, [&](char* p, std::size_t) {
    return static_cast<std::size_t>(put_float(finite, p + size) - p);
  });
}

void append_json_integer(std::string& out, std::int64_t v) { append_i64(out, v); }
void append_json_integer(std::string& out, std::uint64_t v) { append_u64(out, v); }

namespace {

JsonResult<void> write(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      out.append("null", 4);
      return {};
    case Json::value_t::boolean:
      if (v.get_ref<const Json::boolean_t&>())
        out.append("true", 4);
      else
        out.append("false", 5);
      return {};
    case Json::value_t::number_integer:
      append_i64(out, v.get_ref<const Json::number_integer_t&>());
      return {};
    case Json::value_t::number_unsigned:
      append_u64(out, v.get_ref<const Json::number_unsigned_t&>());
      return {};
    case Json::value_t::number_float: {
      double d = v.get_ref<const Json::number_float_t&>();
      if (!std::isfinite(d)) return std::unexpected(non_finite());
      append_json_float(out, d);
      return {};
    }
    case Json::value_t::string: {
      const auto& s = v.get_ref<const Json::string_t&>();
      if (!append_checked_string(out, s)) return std::unexpected(bad_utf8());
      return {};
    }
    case Json::value_t::array: {
      const auto& a = v.get_ref<const Json::array_t&>();
      out.push_back('[');
      std::size_t i = 0;
      while (i < a.size()) {
        if (a[i].is_number()) {
          // The run writes its own commas and ends past at least one element, so the loop
          // advances. For [1,2,"x",3] it writes 1,2 then the code below writes ,"x" and a second
          // run writes ,3.
          auto run_end = write_number_run(out, a, i);
          if (!run_end) return std::unexpected(std::move(run_end).error());
          i = *run_end;
          continue;
        }
        if (i != 0) out.push_back(',');
        auto r = write(out, a[i]);
        if (!r) return r;
        ++i;
      }
      out.push_back(']');
      return {};
    }
    case Json::value_t::object: {
      const auto& o = v.get_ref<const Json::object_t&>();
      out.push_back('{');
      bool first = true;
      // Nothing is sorted here: the key order of the output is the iteration order of the map.
      for (const auto& [k, e] : o) {
        if (!first) out.push_back(',');
        first = false;
        if (auto r = append_json_key(out, k); !r) return r;
        if (auto r = write(out, e); !r) return r;
      }
      out.push_back('}');
      return {};
    }
    case Json::value_t::binary:
      return std::unexpected(JsonError{"a binary value cannot be written as JSON", 0, 0});
    case Json::value_t::discarded:
      return std::unexpected(JsonError{"a discarded value cannot be written as JSON", 0, 0});
  }
  // Each enumerator returns above; this satisfies the compiler for a value outside them.
  return {};
}

// A close upper estimate of the compact size, so that the output is reserved once.
std::size_t estimate_size(const Json& v) {
  switch (v.type()) {
    // Room for the quotes and six more bytes. A string with more escapes can outgrow this, and the
    // appends then reallocate; the result is the same.
    case Json::value_t::string: return v.get_ref<const Json::string_t&>().size() + 8;
    case Json::value_t::array: {
      std::size_t n = 2;
      // A number counts for as much as write_number_run asks for, so an array of numbers fits the
      // first reservation.
      for (const auto& e : v.get_ref<const Json::array_t&>()) n += 1 + (e.is_primitive() && !e.is_string() ? kMaxFloatChars : estimate_size(e));
      return n;
    }
    case Json::value_t::object: {
      std::size_t n = 2;
      // The 4 covers two quotes, the colon and a comma.
      for (const auto& [k, e] : v.get_ref<const Json::object_t&>()) n += k.size() + 4 + estimate_size(e);
      return n;
    }
    default: return kMaxFloatChars;
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  const char* p = s.data();
  const char* end = p + s.size();
  // run marks the first byte not yet copied, so unescaped stretches are appended whole. For a"b
  // the loop appends a, then the escaped quote, and the append after the loop adds b.
  const char* run = p;
  for (; p < end; ++p) {
    // The cast keeps bytes from 0x80 up from becoming negative indices where char is signed.
    char esc = kEscape[static_cast<unsigned char>(*p)];
    if (esc == 0) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    run = p + 1;
    if (esc == 'u') {
      static constexpr char hex[] = "0123456789abcdef";
      unsigned c = static_cast<unsigned char>(*p);
      char buf[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      out.append(buf, 6);
    } else {
      char buf[2] = {'\\', esc};
      out.append(buf, 2);
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out.push_back('"');
}

void append_identity_string(std::string& out, std::string_view s) {
  out.push_back('"');
  // Control bytes go through raw, so a newline stays one byte here where append_json_string writes
  // a backslash and n; the two are not interchangeable.
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

JsonResult<void> append_json(std::string& out, const Json& value) { return write(out, value); }

JsonResult<std::string> json_to_vec(const Json& value) {
  std::string out;
  out.reserve(estimate_size(value));
  auto r = write(out, value);
  if (!r) return std::unexpected(std::move(r).error());
  return out;
}

}  // namespace velmar::support
