#include "support/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velmar::support {

ShortestDecimal shortest_decimal(double v) {
  ShortestDecimal out;
  out.negative = std::signbit(v);
  double a = std::fabs(v);
  if (a == 0.0 || !std::isfinite(a)) {
    out.digits[0] = '0';
    out.length = 1;
    return out;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  const char* p = buf;
  const char* end = res.ptr;
  int n = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') out.digits[n++] = *p;
    ++p;
  }
  ++p;  // 'e'
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  int e = 0;
  while (p < end) e = e * 10 + (*p++ - '0');
  out.exponent = neg ? -e : e;
  while (n > 1 && out.digits[n - 1] == '0') --n;
  out.length = n;
  return out;
}

ShortestDigits shortest_digits(double v) {
  ShortestDecimal d = shortest_decimal(v);
  ShortestDigits out;
  out.negative = d.negative;
  out.digits.assign(d.digits, static_cast<std::size_t>(d.length));
  out.exponent = d.exponent;
  return out;
}

std::size_t write_json_float(double v, char* buf, bool plus_exponent) {
  // Fast path: in the plain range std::to_chars' shortest form is usually fixed notation with the
  // same digits; only a whole number needs its ".0".
  const double a = std::fabs(v);
  if (a >= 1e-5 && a < 1e16) {
    auto res = std::to_chars(buf, buf + 32, v);
    auto len = static_cast<std::size_t>(res.ptr - buf);
    if (std::memchr(buf, 'e', len) == nullptr) {
      if (std::memchr(buf, '.', len) == nullptr) {
        buf[len++] = '.';
        buf[len++] = '0';
      }
      return len;
    }
  }
  char* p = buf;
  if (std::signbit(v)) *p++ = '-';
  if (v == 0.0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p + 3 - buf);
  }
  ShortestDecimal d = shortest_decimal(v);
  const int n = d.length;
  const int e = d.exponent;
  if (e >= -5 && e < 16) {
    if (e >= 0) {
      int whole = e + 1;
      if (n <= whole) {
        std::memcpy(p, d.digits, static_cast<std::size_t>(n));
        p += n;
        for (int i = n; i < whole; ++i) *p++ = '0';
        *p++ = '.';
        *p++ = '0';
      } else {
        std::memcpy(p, d.digits, static_cast<std::size_t>(whole));
        p += whole;
        *p++ = '.';
        std::memcpy(p, d.digits + whole, static_cast<std::size_t>(n - whole));
        p += n - whole;
      }
    } else {
      *p++ = '0';
      *p++ = '.';
      for (int i = 0; i < -e - 1; ++i) *p++ = '0';
      std::memcpy(p, d.digits, static_cast<std::size_t>(n));
      p += n;
    }
  } else {
    *p++ = d.digits[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, d.digits + 1, static_cast<std::size_t>(n - 1));
      p += n - 1;
    }
    *p++ = 'e';
    int x = e;
    if (x < 0) {
      *p++ = '-';
      x = -x;
    } else if (plus_exponent) {
      *p++ = '+';
    }
    char tmp[8];
    int k = 0;
    do {
      tmp[k++] = static_cast<char>('0' + x % 10);
      x /= 10;
    } while (x != 0);
    while (k > 0) *p++ = tmp[--k];
  }
  return static_cast<std::size_t>(p - buf);
}

std::string format_json_float(double v, bool plus_exponent) {
  char buf[40];
  return std::string(buf, write_json_float(v, buf, plus_exponent));
}

std::string format_plain(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  ShortestDigits d = shortest_digits(v);
  std::string out = d.negative && v != 0.0 ? "-" : "";
  if (d.digits == "0") return out + "0";
  int point = d.exponent + 1;  // digits before the decimal point
  int n = static_cast<int>(d.digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += d.digits;
  } else if (point >= n) {
    out += d.digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out += d.digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string format_grouped(std::int64_t v) {
  std::string digits = std::to_string(v < 0 ? -(v + 1) + 1ULL : static_cast<std::uint64_t>(v));
  std::string out;
  int lead = static_cast<int>(digits.size()) % 3;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (static_cast<int>(i) - lead) % 3 == 0) out += ',';
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}

}  // namespace velmar::support
