#include "support/json.hpp"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <array>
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
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(p, static_cast<std::size_t>(end - p));
}

void append_i64(std::string& out, std::int64_t v) {
  if (v < 0) {
    out.push_back('-');
    append_u64(out, static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v));
  } else {
    append_u64(out, static_cast<std::uint64_t>(v));
  }
}

// A comma and the longest float form ("-1.2345678901234567e-308").
constexpr std::size_t kMaxFloatChars = 32;

JsonError non_finite() { return JsonError{"a non-finite float cannot be written as JSON", 0, 0}; }
JsonError bad_utf8() { return JsonError{"a JSON string is not valid UTF-8", 0, 0}; }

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
      char buf[40];
      out.append(buf, write_json_float(d, buf));
      return {};
    }
    case Json::value_t::string: {
      const auto& s = v.get_ref<const Json::string_t&>();
      if (!is_valid_utf8(s)) return std::unexpected(bad_utf8());
      append_json_string(out, s);
      return {};
    }
    case Json::value_t::array: {
      const auto& a = v.get_ref<const Json::array_t&>();
      out.push_back('[');
      std::size_t i = 0;
      while (i < a.size()) {
        // Runs of floats (the series of a report) are written straight into the buffer.
        if (a[i].is_number_float()) {
          std::size_t run_end = i;
          while (run_end < a.size() && a[run_end].is_number_float()) ++run_end;
          bool finite = true;
          const std::size_t count = run_end - i;
          const std::size_t old_size = out.size();
          if (out.capacity() < old_size + count * kMaxFloatChars) out.reserve(std::max(out.capacity() * 2, old_size + count * kMaxFloatChars));
          out.resize_and_overwrite(old_size + count * kMaxFloatChars, [&](char* buf, std::size_t) {
            char* p = buf + old_size;
            for (std::size_t k = i; k < run_end; ++k) {
              double d = a[k].get_ref<const Json::number_float_t&>();
              if (!std::isfinite(d)) {
                finite = false;
                break;
              }
              if (k != 0) *p++ = ',';
              p += write_json_float(d, p);
            }
            return static_cast<std::size_t>(p - buf);
          });
          if (!finite) return std::unexpected(non_finite());
          i = run_end;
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
      for (const auto& [k, e] : o) {
        if (!first) out.push_back(',');
        first = false;
        if (!is_valid_utf8(k)) return std::unexpected(bad_utf8());
        append_json_string(out, k);
        out.push_back(':');
        auto r = write(out, e);
        if (!r) return r;
      }
      out.push_back('}');
      return {};
    }
    case Json::value_t::binary:
      return std::unexpected(JsonError{"a binary value cannot be written as JSON", 0, 0});
    case Json::value_t::discarded:
      return std::unexpected(JsonError{"a discarded value cannot be written as JSON", 0, 0});
  }
  return {};
}

// A close upper estimate of the compact size, so that the output is reserved once.
std::size_t estimate_size(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: return v.get_ref<const Json::string_t&>().size() + 8;
    case Json::value_t::array: {
      std::size_t n = 2;
      for (const auto& e : v.get_ref<const Json::array_t&>()) n += 1 + (e.is_primitive() && !e.is_string() ? kMaxFloatChars : estimate_size(e));
      return n;
    }
    case Json::value_t::object: {
      std::size_t n = 2;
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
  const char* run = p;
  for (; p < end; ++p) {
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
