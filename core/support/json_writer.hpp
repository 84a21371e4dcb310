#pragma once
// Record writers: JSON text with the fields in the order the caller writes them (declared field
// order), the number and escape rules of stored reports, compact or in the two-space pretty form of
// manifest.json, or with the dataset identity-text escapes.
//   JsonWriter w;                        // compact
//   w.begin_object();
//   w.key("formatVersion"); w.u64(1);
//   w.key("viewport"); w.begin_object(); w.key("x"); w.f64(0.0); w.end_object();
//   w.end_object();
//   auto text = std::move(w).finish();   // JsonResult<std::string>: {"formatVersion":1,"viewport":{"x":0.0}}
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace velmar::support {

enum class JsonLayout {
  compact,  // no white space
  pretty,   // the pretty form: two spaces per level, "key": value, "{}" / "[]" when empty
};
enum class JsonEscapes {
  standard,  // stored reports: \" \\ \b \t \n \f \r and \u00xx
  identity,  // dataset identity: only \" and \\, everything else unchanged
};
enum class NonFinite {
  error,  // a non-finite float is a JSON error (json_to_vec, stored reports)
  null,   // written as null (GraphDocument::serialize, WorldInputs::to_json)
};

struct JsonWriterOptions {
  JsonLayout layout = JsonLayout::compact;
  JsonEscapes escapes = JsonEscapes::standard;
  NonFinite non_finite = NonFinite::error;
};

class JsonWriter {
 public:
  JsonWriter() = default;
  explicit JsonWriter(JsonWriterOptions options, std::size_t reserve = 256) : options_(options) {
    out_.reserve(reserve);
  }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next value in the open object.
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  // A float in the shortest round-trip form (1.0, 0.5, 1e+16); non-finite per options.
  void f64(double v);
  void string(std::string_view s);
  // An array of floats, an entry whose `known` byte is 0 as null; one pass over the text.
  void f64_array(std::span<const double> values, std::span<const std::uint8_t> known);
  // A whole JSON value in its canonical form (object keys in ascending byte order), e.g. params.
  void value(const Json& v);
  // Text that is already JSON (written as given).
  void raw(std::string_view json_text);

  // Convenience for records: key then value.
  void field(std::string_view k, std::string_view s) { key(k), string(s); }
  void field_u64(std::string_view k, std::uint64_t v) { key(k), u64(v); }
  void field_i64(std::string_view k, std::int64_t v) { key(k), i64(v); }
  void field_f64(std::string_view k, double v) { key(k), f64(v); }
  void field_bool(std::string_view k, bool v) { key(k), boolean(v); }
  // Key then the value, or null when there is none.
  void field_or_null(std::string_view k, const std::optional<std::string>& s) {
    key(k);
    if (s) string(*s);
    else null();
  }
  void field_f64_or_null(std::string_view k, const std::optional<double>& v) {
    key(k);
    if (v) f64(*v);
    else null();
  }

  // The text, or the first error (a non-finite float under NonFinite::error, invalid UTF-8).
  [[nodiscard]] JsonResult<std::string> finish() &&;
  [[nodiscard]] bool ok() const { return error_.message.empty(); }
  // The length of the text so far.
  [[nodiscard]] std::size_t size() const { return out_.size(); }

 private:
  struct Level {
    bool is_object;
    bool empty = true;
  };
  void before_value();
  void newline_indent(std::size_t depth);
  void write_string(std::string_view s);
  void non_finite();
  void write_value(const Json& v);
  void set_error(std::string message);

  JsonWriterOptions options_;
  std::string out_;
  std::vector<Level> stack_;
  bool after_key_ = false;
  JsonError error_;
};

// The two-space pretty form of a JSON value (objects in ascending key order).
[[nodiscard]] JsonResult<std::string> json_to_pretty(const Json& value);

}  // namespace velmar::support
