#pragma once
// Record decoders: a record's fields declared once as a table, read from a JSON object or array,
// with the messages of the record formats ("missing field `x`", "invalid length 2, expected
// struct BacktestSettings with 6 elements", "invalid type: string \"1\", expected u32", ...).
//
//   struct Viewport { double x = 0, y = 0, zoom = 1; };
//   inline const auto viewport_reader = decode::record<Viewport>("Viewport", decode::KeyPolicy{},
//       decode::field("x", &Viewport::x, decode::f64), decode::field("y", &Viewport::y, decode::f64),
//       decode::field("zoom", &Viewport::zoom, decode::f64));
//   auto v = decode::from_value(viewport_reader, json);       // DecodeResult<Viewport>
//   auto w = decode::from_text(viewport_reader, bytes);       // JsonResult<Viewport>, "... at line 1 column 9"
//
// A reader is any object with `using value_type = T;` and
// `DecodeResult<T> read(const Json&, const DecodeContext&) const`.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "support/json.hpp"
#include "support/json_reader.hpp"

namespace velmar::support::decode {

// A decoding refusal: the message and the path from the decoded root to where reading stopped.
struct DecodeError {
  std::string message;
  JsonPath path;  // root first
  std::optional<std::size_t> offset = std::nullopt;  // the place in the text when already known
  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};
template <class T>
using DecodeResult = std::expected<T, DecodeError>;

// What the reader knows about the text the value came from (duplicate keys), if any.
struct ResolvedDuplicate {
  const Json* object;
  const DuplicateKey* key;
};
struct DecodeContext {
  const std::vector<ResolvedDuplicate>* duplicates = nullptr;
};

// ---- Message texts ----

// The description of a found value: "null", "boolean `true`", "integer `5`", "integer `-5`",
// "floating point `3.5`", "string \"x\"", "sequence", "map".
[[nodiscard]] std::string unexpected_text(const Json& v);
// Rust's Debug form of a text: "\"a\\\"b\"".
[[nodiscard]] std::string debug_string(std::string_view s);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
[[nodiscard]] std::string one_of(std::initializer_list<std::string_view> names);
[[nodiscard]] std::string one_of(const std::vector<std::string_view>& names);

[[nodiscard]] DecodeError invalid_type(const Json& found, std::string_view expected);
[[nodiscard]] DecodeError invalid_value(std::string_view found_text, std::string_view expected);
[[nodiscard]] DecodeError invalid_length(std::size_t n, std::string_view expected);
[[nodiscard]] DecodeError missing_field(std::string_view name);
[[nodiscard]] DecodeError duplicate_field(std::string_view name);
[[nodiscard]] DecodeError unknown_field(std::string_view name, const std::vector<std::string_view>& expected);
[[nodiscard]] DecodeError unknown_variant(std::string_view name, const std::vector<std::string_view>& expected);

// ---- Scalar readers ----

struct U64Reader {
  using value_type = std::uint64_t;
  [[nodiscard]] DecodeResult<std::uint64_t> read(const Json& v, const DecodeContext&) const;
};
struct U32Reader {
  using value_type = std::uint32_t;
  [[nodiscard]] DecodeResult<std::uint32_t> read(const Json& v, const DecodeContext&) const;
};
struct I64Reader {
  using value_type = std::int64_t;
  [[nodiscard]] DecodeResult<std::int64_t> read(const Json& v, const DecodeContext&) const;
};
// Any JSON number, integers converted.
struct F64Reader {
  using value_type = double;
  [[nodiscard]] DecodeResult<double> read(const Json& v, const DecodeContext&) const;
};
struct BoolReader {
  using value_type = bool;
  [[nodiscard]] DecodeResult<bool> read(const Json& v, const DecodeContext&) const;
};
struct StringReader {
  using value_type = std::string;
  [[nodiscard]] DecodeResult<std::string> read(const Json& v, const DecodeContext&) const;
};
// Any value, kept as it is (never fails).
struct AnyReader {
  using value_type = Json;
  [[nodiscard]] DecodeResult<Json> read(const Json& v, const DecodeContext&) const { return v; }
};
// A JSON object kept as a value ("a map").
struct MapReader {
  using value_type = Json;
  [[nodiscard]] DecodeResult<Json> read(const Json& v, const DecodeContext&) const;
};

inline constexpr U64Reader u64{};
inline constexpr U32Reader u32{};
inline constexpr I64Reader i64{};
inline constexpr F64Reader f64{};
inline constexpr BoolReader boolean{};
inline constexpr StringReader string{};
inline constexpr AnyReader any{};
inline constexpr MapReader map{};

// ---- Combinators ----

// null -> nullopt, anything else through the inner reader.
template <class R>
struct OptionalReader {
  using value_type = std::optional<typename R::value_type>;
  R inner;
  [[nodiscard]] DecodeResult<value_type> read(const Json& v, const DecodeContext& cx) const {
    if (v.is_null()) return value_type{};
    auto r = inner.read(v, cx);
    if (!r) return std::unexpected(std::move(r).error());
    return value_type{std::move(*r)};
  }
};
template <class R>
[[nodiscard]] constexpr OptionalReader<R> optional(R inner) {
  return OptionalReader<R>{inner};
}

// A JSON array read element by element ("a sequence"); the first failing element ends it.
template <class R>
struct ArrayReader {
  using value_type = std::vector<typename R::value_type>;
  R inner;
  [[nodiscard]] DecodeResult<value_type> read(const Json& v, const DecodeContext& cx) const {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    const auto& a = v.get_ref<const Json::array_t&>();
    value_type out;
    out.reserve(std::min<std::size_t>(a.size(), (1u << 20) / sizeof(typename R::value_type) + 1));
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto r = inner.read(a[i], cx);
      if (!r) {
        auto e = std::move(r).error();
        e.path.insert(e.path.begin(), JsonPathStep{true, i, {}});
        return std::unexpected(std::move(e));
      }
      out.push_back(std::move(*r));
    }
    return out;
  }
};
template <class R>
[[nodiscard]] constexpr ArrayReader<R> array_of(R inner) {
  return ArrayReader<R>{inner};
}

// A two-element JSON array read as a pair ("a tuple of size 2").
template <class A, class B>
struct PairReader {
  using value_type = std::pair<typename A::value_type, typename B::value_type>;
  A first;
  B second;
  [[nodiscard]] DecodeResult<value_type> read(const Json& v, const DecodeContext& cx) const {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a tuple of size 2"));
    const auto& a = v.get_ref<const Json::array_t&>();
    if (a.size() < 1) return std::unexpected(invalid_length(0, "a tuple of size 2"));
    auto x = first.read(a[0], cx);
    if (!x) return std::unexpected(at_index(std::move(x).error(), 0));
    if (a.size() < 2) return std::unexpected(invalid_length(1, "a tuple of size 2"));
    auto y = second.read(a[1], cx);
    if (!y) return std::unexpected(at_index(std::move(y).error(), 1));
    if (a.size() > 2) return std::unexpected(invalid_length(a.size(), "fewer elements in array"));
    return value_type{std::move(*x), std::move(*y)};
  }

 private:
  static DecodeError at_index(DecodeError e, std::size_t i) {
    e.path.insert(e.path.begin(), JsonPathStep{true, i, {}});
    return e;
  }
};
template <class A, class B>
[[nodiscard]] constexpr PairReader<A, B> pair_of(A a, B b) {
  return PairReader<A, B>{a, b};
}

// A unit-only enum: the text "name", or an object {"name": null} (both forms). Unknown
// names give "unknown variant `x`, expected `a` or `b`" unless `other` catches them.
template <class E>
struct VariantReader {
  using value_type = E;
  std::vector<std::pair<std::string_view, E>> variants;
  std::optional<E> other;  // the catch-all variant

  [[nodiscard]] DecodeResult<E> read(const Json& v, const DecodeContext&) const {
    const std::string* name = nullptr;
    if (v.is_string()) {
      name = &v.get_ref<const std::string&>();
    } else if (v.is_object()) {
      if (v.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
      auto it = v.begin();
      if (!it.value().is_null()) {
        auto e = invalid_type(it.value(), "unit");
        e.path.push_back(JsonPathStep{false, 0, it.key()});
        return std::unexpected(std::move(e));
      }
      name = &it.key();
    } else {
      return std::unexpected(invalid_type(v, "string or map"));
    }
    for (const auto& [n, e] : variants)
      if (n == *name) return e;
    if (other) return *other;
    std::vector<std::string_view> names;
    for (const auto& [n, e] : variants) names.push_back(n);
    return std::unexpected(unknown_variant(*name, names));
  }
};
template <class E>
[[nodiscard]] VariantReader<E> variant(std::initializer_list<std::pair<std::string_view, E>> variants,
                                       std::optional<E> other = std::nullopt) {
  return VariantReader<E>{std::vector<std::pair<std::string_view, E>>(variants), other};
}

// ---- Records ----

enum class UnknownKeys { ignore, refuse };
enum class DuplicateFields {
  last_wins,  // the later value counts
  refuse,     // "duplicate field `x`"; needs a text parsed with DuplicateKeys::record
};
struct KeyPolicy {
  UnknownKeys unknown = UnknownKeys::ignore;
  DuplicateFields duplicates = DuplicateFields::refuse;
};

enum class Presence {
  required,  // missing key or array element: "missing field `x`" / "invalid length n, expected ..."
  optional,  // missing: the member keeps its default (the record's member initializer)
};

template <class S, class T, class R>
struct Field {
  std::string_view name;
  T S::*member;
  R reader;
  Presence presence;
};
// A field read by `reader` into `member`; by default required.
template <class S, class T, class R>
[[nodiscard]] constexpr Field<S, T, R> field(std::string_view name, T S::*member, R reader,
                                             Presence presence = Presence::required) {
  return Field<S, T, R>{name, member, reader, presence};
}
template <class S, class T, class R>
[[nodiscard]] constexpr Field<S, T, R> optional_field(std::string_view name, T S::*member, R reader) {
  return Field<S, T, R>{name, member, reader, Presence::optional};
}

template <class S, class... F>
class RecordReader {
 public:
  using value_type = S;

  RecordReader(std::string_view name, KeyPolicy policy, F... fields)
      : name_(name), policy_(policy), fields_(std::move(fields)...) {
    std::apply([&](const auto&... f) { (names_.push_back(f.name), ...); }, fields_);
    expecting_ = "struct " + std::string(name_);
    expecting_length_ = expecting_ + " with " + std::to_string(sizeof...(F)) + " elements";
  }

  [[nodiscard]] DecodeResult<S> read(const Json& v, const DecodeContext& cx) const {
    if (v.is_object()) return read_object(v, cx);
    if (v.is_array()) return read_array(v, cx);
    return std::unexpected(invalid_type(v, expecting_));
  }

  [[nodiscard]] std::string_view name() const { return name_; }
  [[nodiscard]] const std::vector<std::string_view>& field_names() const { return names_; }

 private:
  static constexpr std::size_t N = sizeof...(F);

  template <std::size_t I>
  DecodeResult<void> read_field(S& out, const Json& value, const DecodeContext& cx) const {
    const auto& f = std::get<I>(fields_);
    auto r = f.reader.read(value, cx);
    if (!r) return std::unexpected(std::move(r).error());
    out.*(f.member) = std::move(*r);
    return {};
  }

  // Reads `value` into field number `index`.
  DecodeResult<void> read_index(std::size_t index, S& out, const Json& value, const DecodeContext& cx) const {
    return read_index_impl(index, out, value, cx, std::make_index_sequence<N>{});
  }
  template <std::size_t... I>
  DecodeResult<void> read_index_impl(std::size_t index, S& out, const Json& value, const DecodeContext& cx,
                                     std::index_sequence<I...>) const {
    DecodeResult<void> result;
    ((I == index ? (result = read_field<I>(out, value, cx), true) : false) || ...);
    return result;
  }
  Presence presence(std::size_t index) const {
    Presence p = Presence::required;
    std::size_t i = 0;
    std::apply([&](const auto&... f) { ((i++ == index ? (p = f.presence, 0) : 0), ...); }, fields_);
    return p;
  }
  std::size_t find(std::string_view key) const {
    for (std::size_t i = 0; i < N; ++i)
      if (names_[i] == key) return i;
    return N;
  }

  DecodeResult<S> read_object(const Json& v, const DecodeContext& cx) const {
    if (policy_.duplicates == DuplicateFields::refuse && cx.duplicates != nullptr) {
      for (const auto& d : *cx.duplicates)
        if (d.object == &v && find(d.key->key) < N) {
          auto e = duplicate_field(d.key->key);
          e.offset = d.key->offset;
          return std::unexpected(std::move(e));
        }
    }
    S out{};
    bool seen[N == 0 ? 1 : N] = {};
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::size_t i = find(it.key());
      if (i == N) {
        if (policy_.unknown == UnknownKeys::refuse) return std::unexpected(unknown_field(it.key(), names_));
        continue;
      }
      auto r = read_index(i, out, it.value(), cx);
      if (!r) {
        auto e = std::move(r).error();
        e.path.insert(e.path.begin(), JsonPathStep{false, 0, it.key()});
        return std::unexpected(std::move(e));
      }
      seen[i] = true;
    }
    for (std::size_t i = 0; i < N; ++i)
      if (!seen[i] && presence(i) == Presence::required) return std::unexpected(missing_field(names_[i]));
    return out;
  }

  DecodeResult<S> read_array(const Json& v, const DecodeContext& cx) const {
    const auto& a = v.get_ref<const Json::array_t&>();
    S out{};
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= a.size()) {
        if (presence(i) == Presence::required) return std::unexpected(invalid_length(a.size(), expecting_length_));
        continue;
      }
      auto r = read_index(i, out, a[i], cx);
      if (!r) {
        auto e = std::move(r).error();
        e.path.insert(e.path.begin(), JsonPathStep{true, i, {}});
        return std::unexpected(std::move(e));
      }
    }
    if (a.size() > N) return std::unexpected(invalid_length(a.size(), "fewer elements in array"));
    return out;
  }

  std::string_view name_;
  KeyPolicy policy_;
  std::tuple<F...> fields_;
  std::vector<std::string_view> names_;
  std::string expecting_;
  std::string expecting_length_;
};

// record<S>("Name", policy, field(...), ...): the reader of struct S, in both forms.
template <class S, class... F>
[[nodiscard]] RecordReader<S, F...> record(std::string_view name, KeyPolicy policy, F... fields) {
  return RecordReader<S, F...>(name, policy, std::move(fields)...);
}

// A reader defined by a function (for hand-written readers that still compose).
template <class T, class Fn>
struct FnReader {
  using value_type = T;
  Fn fn;
  [[nodiscard]] DecodeResult<T> read(const Json& v, const DecodeContext& cx) const { return fn(v, cx); }
};
template <class T, class Fn>
[[nodiscard]] constexpr FnReader<T, Fn> reader_fn(Fn fn) {
  return FnReader<T, Fn>{fn};
}
// A reader by reference, so that a record can use a record defined elsewhere (or itself) by name.
template <class R>
struct RefReader {
  using value_type = typename R::value_type;
  const R* target;
  [[nodiscard]] DecodeResult<value_type> read(const Json& v, const DecodeContext& cx) const { return target->read(v, cx); }
};
template <class R>
[[nodiscard]] constexpr RefReader<R> ref(const R& r) {
  return RefReader<R>{&r};
}

// ---- Entry points ----

// From a value (a command argument, a hand-over): no duplicates can exist, messages carry no place.
template <class R>
[[nodiscard]] DecodeResult<typename R::value_type> from_value(const R& reader, const Json& value) {
  return reader.read(value, DecodeContext{});
}
// From a parsed text: duplicate keys of known fields can be refused.
[[nodiscard]] std::vector<ResolvedDuplicate> resolve_duplicates(const ParsedJson& doc);
template <class R>
[[nodiscard]] DecodeResult<typename R::value_type> from_document(const R& reader, const ParsedJson& doc) {
  if (doc.duplicates.empty()) return reader.read(doc.value, DecodeContext{});
  auto resolved = resolve_duplicates(doc);
  return reader.read(doc.value, DecodeContext{&resolved});
}

// The JsonError of a decoding refusal in `text`: the message followed by the place where reading
// stopped (the end of the value at the error's path), " at line L column C".
[[nodiscard]] JsonError place_in_text(const DecodeError& e, std::string_view text);

// Parses `text` strictly (duplicate keys recorded) and reads it; both kinds of error come out as a
// JsonError with line and column ("missing field `events` at line 1 column 80").
template <class R>
[[nodiscard]] JsonResult<typename R::value_type> from_text(const R& reader, std::string_view text,
                                                           std::size_t max_depth = 128) {
  auto doc = parse_json_document(text, ParseOptions{DuplicateKeys::record, max_depth});
  if (!doc) return std::unexpected(std::move(doc).error());
  auto r = from_document(reader, *doc);
  if (!r) return std::unexpected(place_in_text(r.error(), text));
  return std::move(*r);
}

// ---- Command arguments ----

// "invalid args `{key}` for command `{command}`: {reason}".
[[nodiscard]] std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

// The argument under `key` of a command's argument object, read by `reader`. A missing key (or
// arguments that are not an object) gives the reason "command {command} missing required key
// {key}"; a value the reader refuses gives the reader's message. The error is the full rejection text.
template <class R>
[[nodiscard]] std::expected<typename R::value_type, std::string> argument(const Json& args, std::string_view command,
                                                                        std::string_view key, const R& reader) {
  const Json* v = nullptr;
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end()) v = &*it;
  }
  if (v == nullptr)
    return std::unexpected(invalid_args_text(
        command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
  auto r = reader.read(*v, DecodeContext{});
  if (!r) return std::unexpected(invalid_args_text(command, key, r.error().message));
  return std::move(*r);
}
// An optional kind (optional text, optional number): a missing key or null is absent.
template <class R>
[[nodiscard]] std::expected<std::optional<typename R::value_type>, std::string> optional_argument(
    const Json& args, std::string_view command, std::string_view key, const R& reader) {
  if (!args.is_object()) return std::optional<typename R::value_type>{};
  auto it = args.find(key);
  if (it == args.end()) return std::optional<typename R::value_type>{};
  return argument(args, command, key, optional(reader));
}

}  // namespace velmar::support::decode
