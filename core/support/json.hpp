#pragma once
// The JSON value of the core and its compact canonical form.
//   Json report = {{"b", 1}, {"a", 0.5}};
//   auto bytes = json_to_vec(report);   // {"a":0.5,"b":1}
//   if (!bytes) return fail("dataset_storage", bytes.error().text());
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/coded_error.hpp"

namespace velmar::support {

// Objects iterate in ascending byte order of their keys; integers (signed and unsigned) and
// floats stay distinct.
using Json = nlohmann::json;

// A JSON reading or writing error: the description and, for text that was read, the place where
// reading stopped (1-based; 0 when there is no text).
struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  // "message" or "message at line L column C".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using JsonResult = std::expected<T, JsonError>;

// A JSON error as a CodedError with the caller's code and the error's text as message
// (the stores' `storage_json_error` is `json_coded_error("dataset_storage", e)`).
[[nodiscard]] inline CodedError json_coded_error(std::string_view code, const JsonError& e) {
  return CodedError::make_owned(code, e.text());
}

// The compact canonical bytes of stored reports: no white space, object keys in ascending byte order at
// every level, the escape set below, integers in decimal, floats in their shortest round-trip form
// (14.0, 0.5, 0.00001, 1e+16, 1.5e-7, -0.0). A non-finite float or a string that is not valid
// UTF-8 is a JSON error. Stored reports, journal lines and signatures are these bytes.
[[nodiscard]] JsonResult<std::string> json_to_vec(const Json& value);
// The same, appended to `out`.
[[nodiscard]] JsonResult<void> append_json(std::string& out, const Json& value);

// The pieces of json_to_vec, for writers that stream a value too large to build as a Json:
// `"key":` with the key checked as json_to_vec checks it (a JSON error when not valid UTF-8),
// a finite float and an integer in the forms json_to_vec writes them.
[[nodiscard]] JsonResult<void> append_json_key(std::string& out, std::string_view key);
void append_json_float(std::string& out, double finite);
void append_json_integer(std::string& out, std::int64_t v);
void append_json_integer(std::string& out, std::uint64_t v);

// Appends `s` as a JSON string with the escapes of stored reports: \" \\ \b \t \n \f \r, every other
// byte below 0x20 as \u00xx (lowercase hex), everything else unchanged. Does not check UTF-8.
void append_json_string(std::string& out, std::string_view s);
// Appends `s` as a JSON string of the dataset identity text: only " and \ escaped.
void append_identity_string(std::string& out, std::string_view s);

}  // namespace velmar::support
