#include "support/number_format.hpp"

#include <cmath>
#include <cstring>

#include "support/internal/decimal_digits.hpp"
#include "support/internal/shortest_double.hpp"

namespace velmar::support {

namespace {

__extension__ typedef unsigned __int128 u128;

// The shortest digits of a nonzero finite |v|, scaled to 17 digits (the digits, then '0's) and
// held in registers: written out with whole 8- and 16-byte stores and never read back from memory
// (a narrower load of wider stores would wait for them to reach the cache).
struct Digits {
  char first;
  u128 rest;        // digits 1 … 16, a byte each, digit 1 in the lowest
  int significant;  // digits before the trailing zeros
  int exponent;     // power of ten of the first digit
};

[[gnu::always_inline]] inline Digits digits_of(double v) {
  const internal::Decimal64 d = internal::shortest_double(std::fabs(v));
  // Above the subnormals the significand has 15 to 17 digits: two comparisons are quicker.
  const std::uint64_t sig = d.significand;
  const int n = sig >= 100'000'000'000'000 ? 15 + (sig >= 1'000'000'000'000'000) + (sig >= 10'000'000'000'000'000)
                                           : internal::decimal_length(sig);
  const internal::SeventeenDigits t =
      internal::seventeen_digits(sig * internal::kPowersOf10[static_cast<unsigned>(17 - n)]);
  return {t.first, t.rest_low | (static_cast<u128>(t.rest_high) << 64), 17 - t.trailing_zeros, d.exponent + n - 1};
}

void store16(char* p, u128 x) { std::memcpy(p, &x, 16); }
void store8(char* p, u128 x) {
  const auto low = static_cast<std::uint64_t>(x);
  std::memcpy(p, &low, 8);
}

}  // namespace

ShortestDecimal shortest_decimal(double v) {
  ShortestDecimal out;
  out.negative = std::signbit(v);
  if (v == 0.0 || !std::isfinite(v)) {
    out.digits[0] = '0';
    out.length = 1;
    return out;
  }
  const Digits d = digits_of(v);
  out.digits[0] = d.first;
  store16(out.digits + 1, d.rest);
  out.length = d.significant;
  out.exponent = d.exponent;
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

// The stores run past the end of the text, never past the 32 bytes of buf: the length returned
// is what counts.
std::size_t write_json_float(double v, char* buf, bool plus_exponent) {
  char* p = buf;
  if (std::signbit(v)) *p++ = '-';
  if (v == 0.0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p + 3 - buf);
  }
  const Digits d = digits_of(v);
  const int n = d.significant;
  const int e = d.exponent;
  // Plain when 1e-5 <= |v| < 1e16 (the first digit at 10^-5 … 10^15), else d.ddde±x.
  if (e >= 0 && e < 16) {
    const int whole = e + 1;
    *p = d.first;
    store16(p + 1, d.rest);  // the whole part, and '0's after the digits
    p += whole;
    if (n <= whole) {
      std::memcpy(p, ".0", 2);
      return static_cast<std::size_t>(p + 2 - buf);
    }
    *p++ = '.';
    const u128 fraction = d.rest >> (8 * (whole - 1));
    if (whole <= 8) {
      store16(p, fraction);
    } else {
      store8(p, fraction);
    }
    return static_cast<std::size_t>(p + n - whole - buf);
  }
  if (e < 0 && e >= -5) {
    std::memcpy(p, "0.000000", 8);
    p += 1 - e;
    *p = d.first;
    store16(p + 1, d.rest);
    return static_cast<std::size_t>(p + n - buf);
  }
  *p++ = d.first;
  if (n > 1) {
    *p++ = '.';
    store16(p, d.rest);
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
  const int len = internal::decimal_length(static_cast<std::uint64_t>(x));
  internal::write_decimal_digits(static_cast<std::uint64_t>(x), len, p);
  return static_cast<std::size_t>(p + len - buf);
}

std::string format_json_float(double v, bool plus_exponent) {
  char buf[40];
  return std::string(buf, write_json_float(v, buf, plus_exponent));
}

std::string format_plain(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0.0) return "0";
  const ShortestDecimal d = shortest_decimal(v);
  std::string out = d.negative ? "-" : "";
  const int point = d.exponent + 1;  // digits before the decimal point
  const int n = d.length;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(d.digits, static_cast<std::size_t>(n));
  } else if (point >= n) {
    out.append(d.digits, static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out.append(d.digits, static_cast<std::size_t>(point));
    out += '.';
    out.append(d.digits + point, static_cast<std::size_t>(n - point));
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
