/*
 * Pins down the exact bytes of written JSON, because equal values must give equal text. One group
 * sends whole values through json_to_vec, another drives JsonWriter call by call, and both compare
 * against literal strings. The faster paths for floats, number arrays and streamed pieces are then
 * held against a slow reference or against the plain path, over many generated bit patterns. The
 * generators use fixed constants, so a failing input comes back on the next run.
 */
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/json_reader.hpp"
#include "support/json_writer.hpp"
#include "support/number_format.hpp"

namespace velmar::support {
namespace {

// Gives the written text, or records a failure and returns an empty string. The failure does not
// end the test, so the comparison in the caller still runs and names the case.
std::string vec(const Json& v) {
  auto r = json_to_vec(v);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return r ? *r : std::string();
}

TEST(JsonToVec, Floats) {
  struct Case { double v; const char* text; };
  // Several cases stand on both sides of the switch between plain and exponent form: 0.00001 is
  // written out but 9.99e-6 is not, and 9999999999999998.0 is written out but 1e16 becomes 1e+16.
  // Whole floats keep a ".0", without which they would read back as integers.
  const Case cases[] = {
      {14.0, "14.0"},       {0.5, "0.5"},        {0.00001, "0.00001"},   {1000.0, "1000.0"},
      {1e16, "1e+16"},      {1.5e-7, "1.5e-7"},  {1e-6, "1e-6"},         {0.0, "0.0"},
      {-0.0, "-0.0"},       {-14.25, "-14.25"},  {0.1, "0.1"},           {1.0, "1.0"},
      {100.0, "100.0"},     {9999999999999998.0, "9999999999999998.0"}, {1.2345e20, "1.2345e+20"},
      {0.30000000000000004, "0.30000000000000004"}, {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"}, {123456.789, "123456.789"},
      {-1e-7, "-1e-7"},     {0.000123, "0.000123"}, {9.99e-6, "9.99e-6"},
  };
  for (const auto& c : cases) EXPECT_EQ(vec(Json(c.v)), c.text) << c.text;
}

TEST(JsonToVec, IntegersStayIntegers) {
  EXPECT_EQ(vec(Json(14)), "14");
  EXPECT_EQ(vec(Json(-3)), "-3");
  // The ends of both 64-bit ranges must come out digit for digit; a detour through double would
  // round the u64 maximum up to 18446744073709551616.
  EXPECT_EQ(vec(Json(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(vec(Json(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
}

TEST(JsonToVec, Escapes) {
  // The input is a std::string because one case is a single NUL byte, which a plain C string would
  // take as its end. Bytes from 0x20 up, such as 0x7f and multi-byte characters, pass through
  // unescaped apart from the quote and the backslash.
  struct Case { std::string in; const char* text; };
  const Case cases[] = {
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00", 1), R"("\u0000")"},
      {"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
      {"/", R"("/")"},
      {"\x7f", "\"\x7f\""},
      {"\xC3\xA9\xE2\x80\x93\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x80\x93\xF0\x9F\x98\x80\""},
      {"\u2028", "\"\u2028\""},
  };
  for (const auto& c : cases) EXPECT_EQ(vec(Json(c.in)), c.text) << c.text;
}

TEST(JsonToVec, SortedKeysAtEveryLevelNoWhiteSpace) {
  // Keys are inserted out of order on purpose. The order expected is that of the bytes: Z (0x5A)
  // before a and b, and the two-byte é, starting with 0xC3, last. In the inner object B, _ and z
  // follow the same rule.
  Json v = Json::object();
  v["b"] = Json::array({1, 2.5, nullptr, true, false});
  v["a"] = {{"z", "x"}, {"B", 1}, {"_", Json::object()}};
  v["\xC3\xA9"] = 1;
  v["Z"] = Json::array();
  EXPECT_EQ(vec(v), R"({"Z":[],"a":{"B":1,"_":{},"z":"x"},"b":[1,2.5,null,true,false],"é":1})");
}

TEST(JsonToVec, NonFiniteAndBadUtf8AreErrors) {
  EXPECT_FALSE(json_to_vec(Json(std::nan(""))).has_value());
  // One infinity inside a container must fail the whole text, not just its own element.
  EXPECT_FALSE(json_to_vec(Json::array({1, std::numeric_limits<double>::infinity()})).has_value());
  EXPECT_FALSE(json_to_vec(Json("\xff")).has_value());
}

TEST(JsonToVec, ReadBackThroughStrictReaderIsIdentical) {
  // The text is already in the form the writer produces: sorted keys, no spaces, shortest floats.
  // That is why reading and writing must give it back unchanged, including 1 against 3.0 and the
  // sign of -0.0.
  const char* text = R"({"a":[1,-2,3.0,1e+16,-0.0,0.00001],"b":{"c":"\u0001\n"}})";
  auto v = parse_json(text);
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(vec(*v), text);
}

TEST(JsonWriter, GraphDocumentEmptyExample) {
  JsonWriter w(JsonWriterOptions{JsonLayout::compact, JsonEscapes::standard, NonFinite::null});
  w.begin_object();
  w.field_u64("formatVersion", 1);
  w.key("nodes");
  w.begin_array();
  w.end_array();
  w.key("edges");
  w.begin_array();
  w.end_array();
  w.key("viewport");
  w.begin_object();
  // The zeros and the one are passed as integers but written by the float call, so they must
  // appear as 0.0 and 1.0.
  w.field_f64("x", 0);
  w.field_f64("y", 0);
  w.field_f64("zoom", 1);
  w.end_object();
  w.end_object();
  auto t = std::move(w).finish();
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, R"({"formatVersion":1,"nodes":[],"edges":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}})");
}

TEST(JsonWriter, NonFiniteAsNullOrError) {
  JsonWriter w(JsonWriterOptions{JsonLayout::compact, JsonEscapes::standard, NonFinite::null});
  w.begin_array();
  w.f64(std::nan(""));
  w.f64(-std::numeric_limits<double>::infinity());
  w.end_array();
  EXPECT_EQ(*std::move(w).finish(), "[null,null]");
  // A writer built without options refuses non-finite floats. The call itself returns nothing; the
  // refusal shows when finish is called.
  JsonWriter e;
  e.f64(std::numeric_limits<double>::infinity());
  EXPECT_FALSE(std::move(e).finish().has_value());
}

// The array form writes what the value-by-value calls write: across its blocks, with unknown
// entries and non-finite floats, in both layouts and both non-finite rules.
TEST(JsonWriter, FloatArrayWritesWhatEachValueWrites) {
  std::vector<double> values;
  std::vector<std::uint8_t> known;
  // The pattern mixes text lengths and nulls: every seventh value is a small negative number in
  // exponent form, and every eleventh entry is unknown. Entry 0 falls in both groups, so it is
  // null rather than -0.0.
  for (std::size_t i = 0; i < 9'000; ++i) {
    values.push_back(i % 7 == 0 ? -1e-7 * static_cast<double>(i) : 40'000.0 / static_cast<double>(i + 3));
    known.push_back(i % 11 != 0);
  }
  // Writes the same document either through f64_array or through one call per entry. The field
  // after the array shows whether the writer's state is still right once the array is closed, for
  // a comma must come before it.
  const auto write = [&](JsonWriterOptions options, std::size_t count, bool as_array) {
    JsonWriter w(options);
    w.begin_object();
    w.key("values");
    const std::span<const double> v(values.data(), count);
    const std::span<const std::uint8_t> k(known.data(), count);
    if (as_array) {
      w.f64_array(v, k);
    } else {
      w.begin_array();
      for (std::size_t i = 0; i < count; ++i) k[i] != 0 ? w.f64(v[i]) : w.null();
      w.end_array();
    }
    w.field_u64("after", 1);
    w.end_object();
    return std::move(w).finish();
  };
  const JsonWriterOptions compact{JsonLayout::compact, JsonEscapes::standard, NonFinite::error};
  // The counts cover an empty array, a single entry, and one less than, exactly and one more than
  // the block of 4096 entries that f64_array fills at a time; 9000 needs three blocks.
  for (const std::size_t count : {0, 1, 4'095, 4'096, 4'097, 9'000}) {
    EXPECT_EQ(write(compact, count, true), write(compact, count, false)) << count;
    EXPECT_EQ(write(JsonWriterOptions{JsonLayout::pretty}, count, true),
              write(JsonWriterOptions{JsonLayout::pretty}, count, false)) << count;
  }
  // Both forms could share a mistake, so one result is also spelled out: entry 0 is unknown, 40000
  // / 4 gives 10000.0 and 40000 / 5 gives 8000.0.
  EXPECT_EQ(*write(compact, 3, true), R"({"values":[null,10000.0,8000.0],"after":1})");

  // Entry 5000 is known, since 5000 is no multiple of 11, so its infinity counts as an error.
  // Writing 5000 entries ends at index 4999 and succeeds; writing 9000 includes the infinity and
  // fails.
  values[5000] = std::numeric_limits<double>::infinity();
  known[4999] = 0;
  values[4999] = std::nan("");  // unknown: null, and no error
  EXPECT_EQ(write(compact, 5'000, true).has_value(), true);
  EXPECT_EQ(write(compact, 9'000, true).has_value(), false);
  const JsonWriterOptions as_null{JsonLayout::compact, JsonEscapes::standard, NonFinite::null};
  EXPECT_EQ(write(as_null, 9'000, true), write(as_null, 9'000, false));
}

TEST(JsonWriter, ParamsKeysSortedAndValuesAsRead) {
  // The members come out in key order, not in the order read. The underscore (0x5F) sorts before
  // the lower-case letters, which puts __appearance ahead of alpha. The number 14 must stay an
  // integer.
  auto params = parse_json(R"({"period":14,"__appearance":{"z":1,"a":2},"alpha":0.5})");
  ASSERT_TRUE(params);
  JsonWriter w;
  w.begin_object();
  w.key("params");
  w.value(*params);
  w.end_object();
  EXPECT_EQ(*std::move(w).finish(), R"({"params":{"__appearance":{"a":2,"z":1},"alpha":0.5,"period":14}})");
}

TEST(JsonWriter, PrettyManifestForm) {
  JsonWriter w(JsonWriterOptions{JsonLayout::pretty});
  w.begin_object();
  w.field_u64("formatVersion", 1);
  w.field("id", "ab");
  w.key("spec");
  w.begin_object();
  w.field("symbol", "BTC\"USDT");
  w.field_u64("intervalSeconds", 60);
  w.end_object();
  w.field_i64("firstTimestamp", -5);
  // An empty container closes on the line it was opened on, even in the pretty layout.
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.end_object();
  EXPECT_EQ(*std::move(w).finish(),
            "{\n  \"formatVersion\": 1,\n  \"id\": \"ab\",\n  \"spec\": {\n    \"symbol\": \"BTC\\\"USDT\",\n"
            "    \"intervalSeconds\": 60\n  },\n  \"firstTimestamp\": -5,\n  \"empty\": []\n}");
}

TEST(JsonWriter, IdentityText) {
  // The identity escapes differ from the standard ones in the tab: it stays a raw byte here, where
  // the standard form writes \t. Quotes and backslashes are escaped in both.
  JsonWriter w(JsonWriterOptions{JsonLayout::compact, JsonEscapes::identity});
  w.begin_array();
  w.u64(1);
  w.string("abc");
  w.begin_object();
  w.field("symbol", "a\"b\\c\td\xC3\xA9");
  w.field_u64("intervalSeconds", 3600);
  w.end_object();
  w.end_array();
  EXPECT_EQ(*std::move(w).finish(), "[1,\"abc\",{\"symbol\":\"a\\\"b\\\\c\td\xC3\xA9\",\"intervalSeconds\":3600}]");
}

// The second argument drops the plus sign of a positive exponent; the rest of the layout, such as
// the ".0" of whole numbers, stays the same.
TEST(NumberFormat, JsonFloatWithoutPlusForMessages) {
  EXPECT_EQ(format_json_float(1e16, false), "1e16");
  EXPECT_EQ(format_json_float(3.5, false), "3.5");
  EXPECT_EQ(format_json_float(1e3, false), "1000.0");
}

}  // namespace
}  // namespace velmar::support

namespace velmar::support {
namespace {

// The layout rule of stored reports written out from shortest_digits, against which the fast path of
// write_json_float is checked on random bit patterns; every text must also read back exactly.
std::string reference_float(double v) {
  // Zero is settled first, with its sign taken from the bit, as -0.0 == 0.0 holds and a comparison
  // could not tell them apart.
  if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
  ShortestDigits d = shortest_digits(v);
  std::string out = d.negative ? "-" : "";
  // n counts the significant digits and e is the power of ten of the first one. For 1234.5 the
  // digits are 12345 with n = 5 and e = 3.
  int n = static_cast<int>(d.digits.size());
  int e = d.exponent;
  if (e >= -5 && e < 16) {
    if (e >= 0) {
      // The first e + 1 digits form the whole part, filled up with zeros when there are fewer.
      // 1234.5 splits into 1234 and 5; 100.0 has the single digit 1 with e = 2, so two zeros are
      // added and the fraction falls back to 0.
      std::string whole = d.digits.substr(0, static_cast<std::size_t>(std::min(n, e + 1)));
      whole.append(static_cast<std::size_t>(std::max(0, e + 1 - n)), '0');
      std::string frac = n > e + 1 ? d.digits.substr(static_cast<std::size_t>(e + 1)) : "0";
      return out + whole + "." + frac;
    }
    // Below one, -e - 1 zeros follow the point: 0.00001 has e = -5 and gets four of them before
    // its digit 1.
    return out + "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + d.digits;
  }
  // Exponent form puts one digit before the point and leaves the point out when there is no second
  // digit: 15 with e = -7 gives 1.5e-7, while 1 with e = 16 gives 1e+16.
  out += d.digits[0];
  if (n > 1) out += "." + d.digits.substr(1);
  return out + "e" + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
}

TEST(JsonToVec, FloatFormMatchesTheRuleOnRandomBits) {
  // The seed must not be zero, because the shifts and xors below would then yield zero for ever.
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 200000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    double v;
    // Odd rounds take the bits as they are, which mostly gives huge or tiny numbers. Even rounds
    // keep sign and mantissa but set the biased exponent to 990 through 1069, so sizes run from
    // 2^-33 to just under 2^47. That is where the plain form and its lower limit of 1e-5 get
    // exercised.
    std::uint64_t bits = i % 2 ? x : (x & 0x800FFFFFFFFFFFFFULL) | (static_cast<std::uint64_t>(990 + (x >> 52) % 80) << 52);
    std::memcpy(&v, &bits, sizeof v);
    // Raw bits with all exponent bits set are infinities or NaNs, for which there is no text to
    // compare.
    if (!std::isfinite(v)) continue;
    char buf[40];
    std::string got(buf, write_json_float(v, buf));
    ASSERT_EQ(got, reference_float(v)) << bits;
    ASSERT_EQ(std::strtod(got.c_str(), nullptr), v) << got;
  }
  // Random bits rarely hit the limits of the plain form, so the values at 1e-5 and 1e16 and just
  // below them are given by hand.
  for (double v : {1e-5, 9.999999999999999e-6, 1e16, 9999999999999998.0, 123456789.0, 1e15, 0.1, 5e-5})
    EXPECT_EQ(format_json_float(v), reference_float(v)) << v;
}

// Arrays of numbers are written in runs straight into the buffer: each element must match the
// layout rule, across whole numbers near 2^53 and 1e16, random bits, nulls and integers.
TEST(JsonToVec, NumberArraysMatchTheRule) {
  Json values = Json::array({0.0, -0.0, 1.0, -7.0, 1e15, 9007199254740992.0, 9007199254740994.0, 9999999999999998.0,
                             1e16, 1e17, 100000.0, 0.5, 1e-5, 9.99e-6, -2.5e-300});
  for (std::uint64_t i = 1; i <= 20000; ++i) {
    const std::uint64_t bits = i * 0x9E3779B97F4A7C15ULL;  // spread over signs, exponents and mantissas
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // Every third value is scaled down and rounded. The largest doubles, near 1.8e308, become
    // whole numbers up to about 1.8e18, on both sides of 1e16; smaller ones collapse to 0.0 or
    // -0.0.
    if (std::isfinite(v)) values.push_back(i % 3 ? v : std::round(v * 1e-290));
    if (i % 1000 == 0) values.push_back(nullptr);
    // Nulls and integers break up the runs of floats, so the change from one kind of element to
    // another is tested in the middle of an array. The same bits serve as a signed and as an
    // unsigned integer.
    if (i % 1500 == 0) values.push_back(static_cast<std::int64_t>(bits));
    if (i % 1700 == 0) values.push_back(bits);
  }
  std::string expected = "[";
  for (const Json& v : values) {
    if (expected.size() > 1) expected += ',';
    // The library's own dump serves as reference for null and integers, where there is just one
    // way to write them; floats need the layout rule.
    expected += v.is_number_float() ? reference_float(v.get<double>()) : v.dump();
  }
  EXPECT_EQ(vec(values), expected + "]");
  EXPECT_FALSE(json_to_vec(Json::array({1.0, std::numeric_limits<double>::infinity()})));
}

// The pieces for streamed values write exactly what json_to_vec writes for the same value.
TEST(JsonToVec, PiecesWriteWhatTheWholeValueWrites) {
  for (std::uint64_t i = 1; i <= 20000; ++i) {
    const std::uint64_t bits = i * 0x9E3779B97F4A7C15ULL;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    // Each pattern is tried as it is and scaled to a whole number, so both the exponent form and
    // the plain form with ".0" are compared.
    for (double d : {v, std::round(v * 1e-290)}) {
      std::string out;
      append_json_float(out, d);
      ASSERT_EQ(out, vec(Json(d))) << bits;
    }
  }
  for (std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
    std::string out;
    append_json_integer(out, v);
    EXPECT_EQ(out, vec(Json(v)));
  }
  std::string out;
  append_json_integer(out, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out, vec(Json(std::numeric_limits<std::uint64_t>::max())));

  for (const char* key : {"plain", "tab\tand \"quote\"", "caf\xc3\xa9", ""}) {
    std::string member;
    ASSERT_TRUE(append_json_key(member, key));
    const std::string whole = vec(Json{{key, 1}});
    // The key piece brings its own quotes and colon, so braces and a value are enough to complete
    // the object. The list includes a key that needs escapes and an empty one.
    EXPECT_EQ("{" + member + "1}", whole);
  }
  std::string bad;
  // A bad key must give the same error whether it is written as a piece or inside a whole value.
  EXPECT_EQ(append_json_key(bad, "\xff").error(), json_to_vec(Json{{"\xff", 1}}).error());
}

}  // namespace
}  // namespace velmar::support

namespace velmar::support {
namespace {
TEST(JsonError, TextAndCodedError) {
  EXPECT_EQ((JsonError{"trailing characters", 2, 5}).text(), "trailing characters at line 2 column 5");
  EXPECT_EQ((JsonError{"a non-finite float cannot be written as JSON", 0, 0}).text(),
            "a non-finite float cannot be written as JSON");
  auto e = json_coded_error("dataset_storage", JsonError{"expected value", 1, 1});
  EXPECT_EQ(e.display(), "dataset_storage: expected value at line 1 column 1");
  EXPECT_EQ(json_to_pretty(Json::parse(R"({"b":[1,{}],"a":{}})")).value(), "{\n  \"a\": {},\n  \"b\": [\n    1,\n    {}\n  ]\n}");
}
}  // namespace
}  // namespace velmar::support
