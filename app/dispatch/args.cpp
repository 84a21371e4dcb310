/*
 * Turns the text of a call into typed arguments. read_call_arguments parses it once and, if that
 * fails, keeps the reason instead of refusing at once; Args then looks up keys in the result, and
 * each spec's decode checks one value and converts it. Every refusal is built by Args::invalid, so
 * all carry the same code and name the key and the command. Some specs move their value out of the
 * shared arguments to save a copy, so a key read by one of them must not be read again.
 */
#include "app/dispatch/args.hpp"

#include <limits>

#include "app/dispatch/arg_reasons.hpp"
#include "app/dispatch/long_texts.hpp"
#include "support/json_quick.hpp"

namespace velmar::app {
namespace {

using nlohmann::json;

// The value under a required key, or the missing-key refusal.
Result<const json*> required(const Args& args, std::string_view key) {
  if (const json* value = args.find(key)) return value;
  return std::unexpected(args.missing(key));
}

// The same, for a spec that moves the value on.
Result<json*> required_taken(const Args& args, std::string_view key) {
  // The pointer leads into the shared arguments, and the caller leaves a moved-from value behind.
  if (json* value = args.take(key)) return value;
  return std::unexpected(args.missing(key));
}

// Optional kinds: a missing key and null are both absent.
const json* present(const Args& args, std::string_view key) {
  const json* value = args.find(key);
  return value == nullptr || value->is_null() ? nullptr : value;
}

Result<std::string> string_of(const Args& args, std::string_view key, const json& v) {
  if (!v.is_string()) return std::unexpected(args.invalid(key, invalid_type(v, "a string")));
  return v.get<std::string>();
}

Result<double> number_of(const Args& args, std::string_view key, const json& v) {
  // Integers pass too: 5 is read as 5.0.
  if (!v.is_number()) return std::unexpected(args.invalid(key, invalid_type(v, "f64")));
  return v.get<double>();
}

// An integer written without fraction or exponent, within [min, max].
template <class T>
Result<T> integer_of(const Args& args, std::string_view key, const json& v, std::string_view expected) {
  // 3.0 and 1e3 are refused here as the wrong type, even though their values are whole.
  if (!v.is_number_integer()) return std::unexpected(args.invalid(key, invalid_type(v, expected)));
  // Unsigned values are compared as such, because one above the int64 maximum would turn negative
  // if read as signed. For u32, 4294967295 fits and 4294967296 does not; -1 takes the signed
  // branch and is refused there.
  bool fits = v.is_number_unsigned()
                  ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                  : std::in_range<T>(v.get<std::int64_t>());
  if (!fits) return std::unexpected(args.invalid(key, invalid_value(v, expected)));
  return v.is_number_unsigned() ? static_cast<T>(v.get<std::uint64_t>()) : static_cast<T>(v.get<std::int64_t>());
}

// A JSON list whose every element is read by `element`.
template <class T, class Element>
Result<std::vector<T>> list_of(const Args& args, std::string_view key, Element element) {
  // The list must be present, but it may be empty.
  VELMAR_TRY(const json* v, required(args, key));
  if (!v->is_array()) return std::unexpected(args.invalid(key, invalid_type(*v, "a sequence")));
  std::vector<T> out;
  out.reserve(v->size());
  for (const json& item : *v) {
    // The first bad element ends the reading, and its refusal names the key of the list, not the
    // position.
    VELMAR_TRY(T value, element(item));
    out.push_back(std::move(value));
  }
  return out;
}

// Looks only at the outer shape: an object or a list passes whatever it holds.
Result<void> check_record(const Args& args, std::string_view key, const json& v, std::string_view expected) {
  if (!v.is_object() && !v.is_array()) return std::unexpected(args.invalid(key, invalid_type(v, expected)));
  return {};
}

// Why a text that is not JSON has no keys: "the call's arguments are not valid JSON (…)".
std::string unreadable_reason(const support::JsonError& error) {
  const std::string where = "line " + std::to_string(error.line) + " column " + std::to_string(error.column);
  // The depth limit is recognised by its message and gets a text of its own, since such a text may
  // be valid JSON.
  if (error.message == support::kDepthLimitMessage)
    return "the call's arguments are nested more than " + std::to_string(support::ParseOptions{}.max_depth) +
           " levels deep (at " + where + ")";
  return "the call's arguments are not valid JSON (" + error.message + " at " + where + ")";
}

}  // namespace

// First tries to parse the text with its long strings split off, then puts them back under their
// keys. If that does not give an object, the whole text is parsed, so the line and column of an
// error refer to what the caller sent.
CallArguments read_call_arguments(std::string_view text) {
  if (auto split = split_long_texts(text)) {
    auto rest = support::parse_json_quick(split->rest);
    if (rest && rest->is_object()) {
      for (auto& [key, value] : split->texts) (*rest)[key] = std::move(value);
      return CallArguments{std::move(*rest), {}};
    }
  }
  auto read = support::parse_json_quick(text);
  // Not a refusal yet: a command that requires no key can still run. The null value makes every
  // key absent, and Args::missing then gives this reason.
  if (!read) return CallArguments{json(), unreadable_reason(read.error())};
  // Valid JSON that is not an object, such as [1], is kept as well; its keys are then reported as
  // missing.
  return CallArguments{std::move(*read), {}};
}

const json* Args::find(std::string_view key) const { return take(key); }

// Const and yet gives a value that can be changed, because Args only points to the arguments. Null
// means that the key is absent or that there is no object to search; a key written with null gives
// a pointer to that null.
json* Args::take(std::string_view key) const {
  json& value = arguments_->value;
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

CodedError Args::invalid(std::string_view key, std::string_view reason) const {
  return CodedError::make_owned("invalid_args", "invalid args `" + std::string(key) + "` for command `" +
                                                    std::string(command_) + "`: " + std::string(reason));
}

CodedError Args::missing(std::string_view key) const {
  // Without this, a text that could not be parsed would be reported as a missing key, which hides
  // the real cause.
  if (!arguments_->unreadable.empty()) return invalid(key, arguments_->unreadable);
  return invalid(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

Result<std::string> text::decode(const Args& args) const {
  VELMAR_TRY(json* v, required_taken(args, key));
  // string_of is called here only for its refusal; a real string is moved out below, which spares
  // copying a long text.
  if (!v->is_string()) return string_of(args, key, *v);
  return std::move(v->get_ref<std::string&>());
}

Result<std::optional<std::string>> optional_text::decode(const Args& args) const {
  const json* v = present(args, key);
  if (v == nullptr) return std::nullopt;
  return string_of(args, key, *v);
}

Result<std::optional<double>> optional_number::decode(const Args& args) const {
  const json* v = present(args, key);
  if (v == nullptr) return std::nullopt;
  return number_of(args, key, *v);
}

Result<bool> flag::decode(const Args& args) const {
  VELMAR_TRY(const json* v, required(args, key));
  if (!v->is_boolean()) return std::unexpected(args.invalid(key, invalid_type(*v, "a boolean")));
  return v->get<bool>();
}

Result<std::uint64_t> u64::decode(const Args& args) const {
  VELMAR_TRY(const json* v, required(args, key));
  return integer_of<std::uint64_t>(args, key, *v, "u64");
}

Result<std::int64_t> i64::decode(const Args& args) const {
  VELMAR_TRY(const json* v, required(args, key));
  return integer_of<std::int64_t>(args, key, *v, "i64");
}

Result<std::uint32_t> u32::decode(const Args& args) const {
  VELMAR_TRY(const json* v, required(args, key));
  return integer_of<std::uint32_t>(args, key, *v, "u32");
}

Result<json> any_value::decode(const Args& args) const {
  VELMAR_TRY(json* v, required_taken(args, key));
  return std::move(*v);
}

Result<std::vector<std::string>> text_list::decode(const Args& args) const {
  return list_of<std::string>(args, key, [&](const json& item) { return string_of(args, key, item); });
}

Result<std::vector<std::int64_t>> i64_list::decode(const Args& args) const {
  return list_of<std::int64_t>(args, key, [&](const json& item) { return integer_of<std::int64_t>(args, key, item, "i64"); });
}

Result<std::vector<double>> number_list::decode(const Args& args) const {
  return list_of<double>(args, key, [&](const json& item) { return number_of(args, key, item); });
}

Result<ProgressChannel> channel::decode(const Args& args) const {
  VELMAR_TRY(const json* v, required(args, key));
  // The object must hold "channel" and nothing else: {"channel":7} passes, while
  // {"channel":7,"x":1} and {"channel":-1} do not.
  const json* id = v->is_object() && v->size() == 1 && v->contains("channel") ? &v->at("channel") : nullptr;
  // The null test comes first, since the others read through `id`. A number too large for 32 bits
  // is refused here, before the cast could cut it off.
  if (id == nullptr || !id->is_number_unsigned() || id->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(args.invalid(key, invalid_type(*v, "a progress channel")));
  return ProgressChannel(id->get<std::uint32_t>(), args.env().outbox);
}

Result<json> record::decode(const Args& args) const {
  VELMAR_TRY(json* v, required_taken(args, key));
  // Checked before the move, because a refusal has to describe the value that was found.
  VELMAR_CHECK(check_record(args, key, *v, expected));
  return std::move(*v);
}

Result<json> record_list::decode(const Args& args) const {
  VELMAR_TRY(json* v, required_taken(args, key));
  if (!v->is_array()) return std::unexpected(args.invalid(key, invalid_type(*v, "a sequence")));
  // Every element is checked before the list is moved out whole, so one bad element refuses all of
  // it.
  for (const json& item : *v) VELMAR_CHECK(check_record(args, key, item, expected));
  return std::move(*v);
}

}  // namespace velmar::app
