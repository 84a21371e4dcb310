/*
 * Parses JSON text strictly through nlohmann's SAX callbacks and reports failures with a line and
 * column. Each parse runs over CountingIterator, which publishes the read position through a
 * pointer shared with the handler, so callbacks that receive no offset can still tell how far the
 * text has been read. DomBuilder builds the value and applies the depth limit and the
 * duplicate-key policy; parse_json_document adds checks before and after it, and parse_json passes
 * on the value alone. Locator builds nothing: it follows a path for locate_value_end.
 */
#include "support/json_reader.hpp"

#include <cstring>
#include <iterator>

#include "support/text.hpp"

namespace velmar::support {

namespace {

// A pointer iterator that publishes how far the parser has read.
struct CountingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p = nullptr;
  // Points at the caller's position variable, which must outlive the parse. Copies of the iterator
  // share it, so the position stays visible even when the parser works on its own copy.
  const char** shared = nullptr;

  reference operator*() const { return *p; }
  CountingIterator& operator++() {
    ++p;
    *shared = p;
    return *this;
  }
  // Goes through the prefix form so that this step is published too.
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  // Compares positions only.
  bool operator==(const CountingIterator& o) const { return p == o.p; }
};

// nlohmann's "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." ->
// "syntax error ...".
std::string plain_parse_message(const std::string& what) {
  std::string_view w = what;
  auto col = w.find(", column ");
  if (col != std::string_view::npos) {
    // The search starts at the column part, so a colon earlier in the message cannot be taken for
    // the end of the prefix.
    auto colon = w.find(": ", col);
    if (colon != std::string_view::npos) w.remove_prefix(colon + 2);
  } else if (auto b = w.find("] "); b != std::string_view::npos) {
    // Messages without a column lose only the bracketed tag: "[json.exception.out_of_range.406]
    // number overflow" becomes "number overflow".
    w.remove_prefix(b + 2);
  }
  return sanitize_utf8(w);
}

// Receives the parser's events and grows the tree in root_, with stack_ holding the containers
// still open. A callback that returns false stops the parse, so each failure must fill error_
// before it returns.
class DomBuilder {
 public:
  using string_t = Json::string_t;
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using binary_t = Json::binary_t;

  DomBuilder(std::string_view text, const ParseOptions& options, const char** read_to)
      : text_(text), options_(options), read_to_(read_to) {}

  bool null() { return value(Json(nullptr)); }
  bool boolean(bool b) { return value(Json(b)); }
  bool number_integer(number_integer_t v) {
    // Only this callback needs the test: the minus sign makes nlohmann report "-0" as a signed
    // integer, while a plain 0 arrives through number_unsigned.
    if (v == 0 && is_negative_zero()) return value(Json(-0.0));
    return value(Json(v));
  }
  bool number_unsigned(number_unsigned_t v) { return value(Json(v)); }
  bool number_float(number_float_t v, const string_t& raw) {
    (void)raw;
    return value(Json(v));
  }
  bool string(string_t& s) { return value(Json(std::move(s))); }
  bool binary(binary_t&) { return fail_here("binary values are not JSON"); }

  bool start_object(std::size_t) {
    // Checked before the push, so with max_depth 128 the 128th container opens and the 129th is
    // refused.
    if (stack_.size() >= options_.max_depth) return fail_here(std::string(kDepthLimitMessage));
    Json* p = place(Json(Json::value_t::object));
    stack_.push_back(Frame{p, {}, nullptr});
    return true;
  }
  // Prepares the slot that the next value fills. The slot pointer stays usable while that value is
  // read, because no other key enters this object until the value is complete.
  bool key(string_t& k) {
    Frame& f = stack_.back();
    auto& obj = f.container->get_ref<Json::object_t&>();
    auto it = obj.find(k);
    if (it != obj.end()) {
      if (options_.duplicates == DuplicateKeys::refuse) return fail_here("duplicate key `" + k + "`");
      if (options_.duplicates == DuplicateKeys::record) {
        DuplicateKey d;
        // The path leads to the object that holds the repeated key; the key itself is kept apart
        // in d.key.
        d.path = current_path();
        d.key = k;
        d.offset = offset();
        duplicates_.push_back(std::move(d));
      }
      // Drops the earlier value, so {"a":1,"a":[2,3]} ends with [2,3].
      it->second = Json();
      f.slot = &it->second;
    } else {
      f.slot = &obj.emplace(k, Json()).first->second;
    }
    f.key = k;
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (stack_.size() >= options_.max_depth) return fail_here(std::string(kDepthLimitMessage));
    Json* p = place(Json(Json::value_t::array));
    stack_.push_back(Frame{p, {}, nullptr});
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string& last_token, const nlohmann::detail::exception& ex) {
    (void)last_token;
    // The first failure wins; a later report must not replace its message or position.
    if (error_set_) return false;
    error_set_ = true;
    // A finished root with no open container means the value was complete and more text followed,
    // as in "[1]x". In "[1 2]" the array is still open, so the parser's own message is used.
    if (root_done_ && stack_.empty()) {
      error_.message = "trailing characters";
    } else if (std::strstr(ex.what(), "UTF-8") != nullptr) {
      error_.message = "invalid unicode code point";
    } else {
      error_.message = plain_parse_message(ex.what());
    }
    std::size_t at = position;
    if (at > text_.size()) at = text_.size();
    TextPosition p = position_of(text_, at);
    error_.line = p.line;
    error_.column = p.column;
    return false;
  }

  bool failed() const { return error_set_; }
  JsonError error() const { return error_; }
  Json& root() { return root_; }
  std::vector<DuplicateKey>& duplicates() { return duplicates_; }

 private:
  // One open container. The pointer leads into the tree under root_, and key keeps the last key
  // read so that current_path() can name the way down.
  struct Frame {
    Json* container;
    std::string key;
    Json* slot;  // the object entry the next value goes into
  };

  // nlohmann reads "-0" as the integer 0; the stored formats as -0.0.
  bool is_negative_zero() const {
    // Looks back from the read position, since the callback gets only the number 0. In "[-0,1]"
    // the parser has read 4 characters, including the comma that ended the number; pos moves from
    // 3 to 2, finds '0', and the '-' at 1 confirms it. At the end of the text nothing was read
    // ahead, so pos is already on the '0'.
    std::size_t end = offset();
    if (end > text_.size()) end = text_.size();
    if (end == 0) return false;
    std::size_t pos = end - 1;
    if (text_[pos] != '0' && pos > 0) --pos;  // the character read ahead
    return text_[pos] == '0' && pos > 0 && text_[pos - 1] == '-';
  }

  std::size_t offset() const { return static_cast<std::size_t>(*read_to_ - text_.data()); }

  // Reports the position just after the last character read, and returns false so that callbacks
  // can return its result directly.
  bool fail_here(std::string message) {
    error_set_ = true;
    error_.message = std::move(message);
    TextPosition p = position_of(text_, offset());
    error_.line = p.line;
    error_.column = p.column;
    return false;
  }

  JsonPath current_path() const {
    JsonPath path;
    // Leaves out the innermost frame, since each outer frame names the step to the container
    // inside it. At the second "b" of {"a":[{"b":1,"b":2}]} the path is key a, then index 0.
    for (std::size_t i = 0; i + 1 < stack_.size(); ++i) {
      const Frame& f = stack_[i];
      JsonPathStep s;
      if (f.container->is_array()) {
        s.is_index = true;
        // The open child was appended when it started, so it is the array's last item.
        s.index = f.container->size() - 1;
      } else {
        s.key = f.key;
      }
      path.push_back(std::move(s));
    }
    return path;
  }

  // Stores a value where the innermost container expects it and returns its address for a new
  // frame. That address holds while the child is open, because its parent array gets no further
  // items until the child closes.
  Json* place(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      root_done_ = true;  // a scalar root is complete at once; a container root once closed
      return &root_;
    }
    Frame& f = stack_.back();
    if (f.container->is_array()) {
      auto& a = f.container->get_ref<Json::array_t&>();
      a.push_back(std::move(v));
      return &a.back();
    }
    *f.slot = std::move(v);
    return f.slot;
  }
  bool value(Json v) {
    place(std::move(v));
    return true;
  }

  std::string_view text_;
  ParseOptions options_;
  const char** read_to_;
  Json root_;
  bool root_done_ = false;
  std::vector<Frame> stack_;
  std::vector<DuplicateKey> duplicates_;
  bool error_set_ = false;
  JsonError error_;
};

// An empty path gives the root, and a step that does not fit gives nullptr. That can happen to a
// recorded path when a later duplicate key replaces a value along it.
const Json* resolve(const Json& root, const JsonPath& path) {
  const Json* v = &root;
  for (const auto& s : path) {
    if (s.is_index) {
      if (!v->is_array() || s.index >= v->size()) return nullptr;
      v = &(*v)[s.index];
    } else {
      if (!v->is_object()) return nullptr;
      auto it = v->find(s.key);
      if (it == v->end()) return nullptr;
      v = &*it;
    }
  }
  return v;
}

}  // namespace

// Scans from the start, so the cost grows with the offset. The column is the number of characters
// between the line's start and the offset: in "ab\ncd", offset 4 gives column 1 on the second
// line, and an offset right after a newline gives column 0.
TextPosition position_of(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  TextPosition p;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++p.line;
      line_start = i + 1;
    }
  }
  p.column = offset - line_start;
  return p;
}

JsonResult<ParsedJson> parse_json_document(std::string_view text, const ParseOptions& options) {
  // nlohmann skips a UTF-8 byte order mark, so it has to be refused before the parse.
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0)
    return std::unexpected(JsonError{"expected value", 1, 1});
  const char* read_to = text.data();
  DomBuilder builder(text, options, &read_to);
  CountingIterator first{text.data(), &read_to};
  CountingIterator last{text.data() + text.size(), &read_to};
  // The true asks for the whole text to be consumed, and the false keeps comments an error.
  bool ok = Json::sax_parse(first, last, &builder, nlohmann::detail::input_format_t::json, true, false);
  if (!ok || builder.failed()) {
    JsonError e = builder.error();
    if (e.message.empty()) e = JsonError{"invalid JSON", 1, 0};
    return std::unexpected(std::move(e));
  }
  // The parser takes a NUL byte for the end of the text; whatever follows a value is refused.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    // The added 1 counts the NUL as read, in line with the other positions: a NUL right after "1"
    // is reported at column 2.
    TextPosition p = position_of(text, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()) + 1);
    return std::unexpected(JsonError{"trailing characters", p.line, p.column});
  }
  ParsedJson out;
  out.value = std::move(builder.root());
  out.duplicates = std::move(builder.duplicates());
  for (auto& d : out.duplicates) d.object = resolve(out.value, d.path);
  return out;
}

JsonResult<Json> parse_json(std::string_view text, const ParseOptions& options) {
  auto doc = parse_json_document(text, options);
  if (!doc) return std::unexpected(std::move(doc).error());
  return std::move(doc->value);
}

namespace {

// Follows the parse and notes where the value at the target path ends.
class Locator : public nlohmann::json_sax<Json> {
 public:
  // The target path is held by reference and must outlive the locator.
  Locator(const JsonPath& target, const char** read_to, const char* base)
      : target_(target), read_to_(read_to), base_(base) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& k) override {
    stack_.back().key = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  // The largest size_t means no match yet. Each match overwrites the last, so for {"a":1,"a":2}
  // and path a the position belongs to the second value.
  std::size_t found = static_cast<std::size_t>(-1);

 private:
  struct Frame {
    bool is_array;
    std::size_t count = 0;
    std::string key;
  };
  // Matches when the open containers spell out the target path exactly. count includes the current
  // item, so index 0 corresponds to a count of 1.
  bool at_target() const {
    if (stack_.size() != target_.size()) return false;
    for (std::size_t i = 0; i < stack_.size(); ++i) {
      const auto& f = stack_[i];
      const auto& t = target_[i];
      if (f.is_array != t.is_index) return false;
      if (f.is_array ? f.count - 1 != t.index : f.key != t.key) return false;
    }
    return true;
  }
  void enter_value() {
    if (!stack_.empty() && stack_.back().is_array) ++stack_.back().count;
  }
  bool scalar() {
    enter_value();
    if (at_target()) found = static_cast<std::size_t>(*read_to_ - base_);
    return true;
  }
  bool open(bool is_array) {
    // Counts the new container in its parent before pushing its own frame; after the push the
    // count would go to the wrong array.
    enter_value();
    stack_.push_back(Frame{is_array, 0, {}});
    return true;
  }
  bool close() {
    // Popping first leaves the stack describing where the closed container itself sits, which is
    // what the target path names.
    stack_.pop_back();
    if (at_target()) found = static_cast<std::size_t>(*read_to_ - base_);
    return true;
  }

  const JsonPath& target_;
  const char** read_to_;
  const char* base_;
  std::vector<Frame> stack_;
};

}  // namespace

std::size_t locate_value_end(std::string_view text, const JsonPath& path) {
  const char* read_to = text.data();
  Locator loc(path, &read_to, text.data());
  CountingIterator first{text.data(), &read_to};
  CountingIterator last{text.data() + text.size(), &read_to};
  (void)Json::sax_parse(first, last, &loc, nlohmann::detail::input_format_t::json, true, false);
  // A path that was never matched gives the end of the text. The parse result is ignored, so a
  // match found before a syntax error still counts.
  if (loc.found == static_cast<std::size_t>(-1)) return text.size();
  return loc.found;
}

}  // namespace velmar::support
