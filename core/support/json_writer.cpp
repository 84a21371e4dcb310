/*
 * Builds JSON text piece by piece in one string. Each value call first goes through before_value,
 * which uses the stack of open containers and the after-key flag to decide on comma and
 * indentation, and then appends its own text. Calls do not report failure: the first error is kept
 * while writing goes on, and finish hands out either that error or the text. A whole Json value is
 * written by walking it through these same calls.
 */
#include "support/json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "support/number_format.hpp"
#include "support/text.hpp"

namespace velmar::support {

// The first message wins, since later ones are often only consequences of it.
void JsonWriter::set_error(std::string message) {
  if (error_.message.empty()) error_.message = std::move(message);
}

void JsonWriter::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

// Puts in what must stand between the previous text and a new value. After a key that is nothing,
// because key has already written the comma and the indentation; at the root there is nothing to
// separate. In an array the first value only clears the empty flag and the second one gets the
// comma.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& l = stack_.back();
  if (!l.empty) out_.push_back(',');
  l.empty = false;
  if (options_.layout == JsonLayout::pretty) newline_indent(stack_.size());
}

// Does for a member what before_value does for an array element, then sets the flag that keeps the
// value from adding a second comma. A value call has to follow each key.
void JsonWriter::key(std::string_view k) {
  if (stack_.empty() || !stack_.back().is_object) {
    set_error("a JSON key outside an object");
    return;
  }
  Level& l = stack_.back();
  if (!l.empty) out_.push_back(',');
  l.empty = false;
  if (options_.layout == JsonLayout::pretty) newline_indent(stack_.size());
  write_string(k);
  out_.push_back(':');
  if (options_.layout == JsonLayout::pretty) out_.push_back(' ');
  after_key_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  // The new level is pushed after before_value, so the comma and the empty flag dealt with there
  // belong to the enclosing container.
  stack_.push_back(Level{true});
}
void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  stack_.push_back(Level{false});
}
void JsonWriter::end_object() {
  if (stack_.empty()) return set_error("unbalanced JSON object");
  // The flag has to be read before the level is popped. The indentation comes after the pop, so
  // the closing brace lines up with the line that opened the object; for the root that is depth 0.
  bool empty = stack_.back().empty;
  stack_.pop_back();
  if (options_.layout == JsonLayout::pretty && !empty) newline_indent(stack_.size());
  out_.push_back('}');
}
void JsonWriter::end_array() {
  if (stack_.empty()) return set_error("unbalanced JSON array");
  bool empty = stack_.back().empty;
  stack_.pop_back();
  if (options_.layout == JsonLayout::pretty && !empty) newline_indent(stack_.size());
  out_.push_back(']');
}

void JsonWriter::null() {
  before_value();
  out_.append("null", 4);
}
void JsonWriter::boolean(bool b) {
  before_value();
  if (b)
    out_.append("true", 4);
  else
    out_.append("false", 5);
}
void JsonWriter::u64(std::uint64_t v) {
  before_value();
  // The longest results, the u64 maximum and the i64 minimum with its sign, take 20 characters, so
  // to_chars cannot run out of room in either integer call.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
}
void JsonWriter::i64(std::int64_t v) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
}
// The callers write null under both rules; this only decides whether finish will then refuse the
// text.
void JsonWriter::non_finite() {
  if (options_.non_finite == NonFinite::error) set_error("a non-finite float cannot be written as JSON");
}
void JsonWriter::f64(double v) {
  before_value();
  if (!std::isfinite(v)) {
    non_finite();
    out_.append("null", 4);
    return;
  }
  // Straight into the text, with the room write_json_float needs; it says how much it used.
  const std::size_t size = out_.size();
  // The string keeps its first size bytes and the number goes behind them. The lambda returns the
  // final length, which cuts off the unused room without a temporary buffer or zero filling.
  out_.resize_and_overwrite(size + kJsonFloatRoom,
                            [&](char* p, std::size_t) { return size + write_json_float(v, p + size); });
}
// Entries whose known flag is 0 are written as null whatever their value is. known must have at
// least as many entries as values, as it is read at the same index.
void JsonWriter::f64_array(std::span<const double> values, std::span<const std::uint8_t> known) {
  if (options_.layout == JsonLayout::pretty) {
    begin_array();
    for (std::size_t i = 0; i < values.size(); ++i) known[i] != 0 ? f64(values[i]) : null();
    return end_array();
  }
  before_value();
  // No level is pushed for this array, because the loop writes its commas itself; before_value has
  // already dealt with the place of the array in its parent.
  out_.push_back('[');
  bool finite = true;
  // A block of entries at a time, each with its comma in kJsonFloatRoom + 1 bytes; the text is
  // cut to what was used.
  constexpr std::size_t kBlock = 4096;
  for (std::size_t from = 0; from < values.size(); from += kBlock) {
    const std::size_t to = std::min(values.size(), from + kBlock);
    const std::size_t size = out_.size();
    out_.resize_and_overwrite(size + (to - from) * (kJsonFloatRoom + 1), [&](char* start, std::size_t) {
      char* p = start + size;
      for (std::size_t i = from; i < to; ++i) {
        // The test is against 0 and not against from, so the first entry of a later block still
        // gets the comma that joins it to the block before.
        if (i != 0) *p++ = ',';
        const double v = values[i];
        if (known[i] != 0 && std::isfinite(v)) {
          p += write_json_float(v, p);
        } else {
          // Only a known entry that is not finite clears the flag; an unknown one may hold a NaN
          // without causing an error.
          finite &= known[i] == 0;
          std::memcpy(p, "null", 4);
          p += 4;
        }
      }
      return static_cast<std::size_t>(p - start);
    });
  }
  out_.push_back(']');
  if (!finite) non_finite();
}
void JsonWriter::write_string(std::string_view s) {
  // Invalid bytes do not stop the writing; the recorded error makes finish withhold the text.
  if (!is_valid_utf8(s)) set_error("a JSON string is not valid UTF-8");
  if (options_.escapes == JsonEscapes::identity)
    append_identity_string(out_, s);
  else
    append_json_string(out_, s);
}
void JsonWriter::string(std::string_view s) {
  before_value();
  write_string(s);
}
// The text goes in unchecked and as it is, so the caller must pass one complete JSON value; layout
// and escape options do not apply to it.
void JsonWriter::raw(std::string_view json_text) {
  before_value();
  out_.append(json_text);
}

// Recurses once per nesting level. Members come in the order in which Json iterates over them, and
// integers and floats take separate calls, so 1 and 1.0 stay distinct.
void JsonWriter::write_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return null();
    case Json::value_t::boolean: return boolean(v.get<bool>());
    case Json::value_t::number_integer: return i64(v.get<std::int64_t>());
    case Json::value_t::number_unsigned: return u64(v.get<std::uint64_t>());
    case Json::value_t::number_float: return f64(v.get<double>());
    case Json::value_t::string: return string(v.get_ref<const std::string&>());
    case Json::value_t::array:
      begin_array();
      for (const auto& e : v) write_value(e);
      return end_array();
    case Json::value_t::object:
      begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        write_value(it.value());
      }
      return end_object();
    default:
      before_value();
      out_.append("null", 4);
      set_error("a binary value cannot be written as JSON");
  }
}
void JsonWriter::value(const Json& v) { write_value(v); }

// Callable only on an expiring writer, as the text is moved out. A recorded error comes before the
// check for open containers, so the earlier cause is the one reported.
JsonResult<std::string> JsonWriter::finish() && {
  if (!error_.message.empty()) return std::unexpected(error_);
  if (!stack_.empty()) return std::unexpected(JsonError{"unclosed JSON object or array", 0, 0});
  return std::move(out_);
}

JsonResult<std::string> json_to_pretty(const Json& value) {
  JsonWriter w(JsonWriterOptions{JsonLayout::pretty, JsonEscapes::standard, NonFinite::error});
  w.value(value);
  return std::move(w).finish();
}

}  // namespace velmar::support
