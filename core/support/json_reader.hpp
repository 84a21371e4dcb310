#pragma once
// The strict JSON reader: nlohmann's SAX parser with the rules every stored file and argument needs.
//   auto v = parse_json(text);                                 // JsonResult<Json>
//   auto doc = parse_json_document(text, {.duplicates = DuplicateKeys::record});
//   if (!v) return fail("dataset_storage", v.error().text());  // "... at line 3 column 7"
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace velmar::support {

// What a key given twice in one object does.
enum class DuplicateKeys {
  keep_last,  // the later value counts (the plain parse into a value)
  refuse,     // "duplicate key `k`" at once
  record,     // the later value counts and the repetition is listed in ParsedJson::duplicates
};

// The message of a value nested deeper than ParseOptions::max_depth.
inline constexpr std::string_view kDepthLimitMessage = "recursion limit exceeded";

struct ParseOptions {
  DuplicateKeys duplicates = DuplicateKeys::keep_last;
  std::size_t max_depth = 128;  // nested arrays and objects; one more is refused
};

// One step of a path from the root value: an object key or an array index.
struct JsonPathStep {
  bool is_index = false;
  std::size_t index = 0;
  std::string key;
  friend bool operator==(const JsonPathStep&, const JsonPathStep&) = default;
};
using JsonPath = std::vector<JsonPathStep>;

// A key that stood twice in one object of the text.
struct DuplicateKey {
  const Json* object = nullptr;  // the object that held it, valid until the ParsedJson moves
  JsonPath path;                 // the same object as a path from the root
  std::string key;
  std::size_t offset = 0;  // byte offset just after the second key
};

struct ParsedJson {
  Json value;
  std::vector<DuplicateKey> duplicates;  // only with DuplicateKeys::record, in text order

  ParsedJson() = default;
  ParsedJson(const ParsedJson&) = delete;  // `duplicates` point into `value`
  ParsedJson& operator=(const ParsedJson&) = delete;
  ParsedJson(ParsedJson&&) = default;
  ParsedJson& operator=(ParsedJson&&) = default;
};

// Reads exactly one JSON value from `text`:
// - integer tokens stay integers (u64 when not negative, i64 when negative; a larger one or "-0"
//   becomes a float, as the stored formats read them), float tokens stay floats;
// - nothing but white space may follow the value ("trailing characters");
// - a byte order mark is not skipped ("expected value" at line 1 column 1);
// - strings must be valid UTF-8, control characters in strings are refused;
// - nesting deeper than max_depth is refused ("recursion limit exceeded").
// Errors carry the line and column (1-based) where reading stopped.
[[nodiscard]] JsonResult<Json> parse_json(std::string_view text, const ParseOptions& options = {});
[[nodiscard]] JsonResult<ParsedJson> parse_json_document(std::string_view text, const ParseOptions& options = {});

// The 1-based line and column of the byte just before `offset` (the last byte read).
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 0;
};
[[nodiscard]] TextPosition position_of(std::string_view text, std::size_t offset);

// The byte offset just after the value at `path` in `text` (the last one when a key repeats), or
// the end of the text when the path is not found. Used to place decoding errors in their text.
[[nodiscard]] std::size_t locate_value_end(std::string_view text, const JsonPath& path);

}  // namespace velmar::support
