/*
 * Resolves conditional directives and collects defines while keeping the text the same length as
 * the source. Each line is taken in turn and either copied, or replaced by spaces when it is a
 * directive or lies in a branch that is off or cannot be decided. A stack of frames follows the
 * nesting, and two counters of its states tell at once what to do with a line. Because no byte is
 * added or removed, offsets in the result, the undecided spans and the define values all refer to
 * the source as well.
 */
#include "mql5/lexer/preprocessor.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <unicode/uchar.h>

#include "support/text.hpp"

namespace velmar::mql5 {

namespace {

using support::trim_end_white_space;
using support::trim_white_space;
using Names = std::set<std::string, std::less<>>;

// Unicode White_Space trimmed from the start, with ASCII white space passed over before the
// Unicode table is asked: every line of the file goes through here.
std::string_view trim_start_white_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  s.remove_prefix(i);
  return !s.empty() && static_cast<unsigned char>(s[0]) >= 0x80 ? support::trim_start_white_space(s) : s;
}

// The leading run of Unicode letters, digits and "_".
std::string_view leading_name(std::string_view s) {
  std::size_t end = 0;
  while (end < s.size()) {
    std::size_t next = end;
    // decode_utf8_at moves next past the character; end follows only once it is accepted, so the
    // cut never falls inside a multi-byte character.
    const char32_t c = support::decode_utf8_at(s, next);
    if (c != U'_' && !u_isalnum(static_cast<UChar32>(c))) break;
    end = next;
  }
  return s.substr(0, end);
}

bool is_name(std::string_view s) { return !s.empty() && leading_name(s).size() == s.size(); }

std::string_view before_line_comment(std::string_view s) { return s.substr(0, s.find("//")); }

// An optional sign and digits only, within a signed 64-bit integer.
std::optional<std::int64_t> decimal_integer(std::string_view s) {
  const std::size_t sign = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  // A lone sign or an empty text has no digits. The empty case must leave here, since s[0] is read
  // next.
  if (s.size() == sign || s.find_first_not_of("0123456789", sign) != std::string_view::npos) return std::nullopt;
  // from_chars accepts a minus but not a plus.
  if (s[0] == '+') s.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Digits beyond 64 bits give no value, which leaves the condition undecided.
  if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A condition after its parentheses and "!" were taken off.
CondState eval_plain_condition(std::string_view c, const Names& defined_names) {
  if (c.empty()) return CondState::Undecided;
  if (const auto value = decimal_integer(c)) return *value != 0 ? CondState::Active : CondState::Inactive;
  if (c.size() < 7 || !c.starts_with("defined")) return CondState::Undecided;
  std::string_view name = trim_white_space(c.substr(7));
  while (name.starts_with('(')) name.remove_prefix(1);
  while (name.ends_with(')')) name.remove_suffix(1);
  name = trim_white_space(name);
  if (!is_name(name)) return CondState::Undecided;
  return defined_names.contains(name) ? CondState::Active : CondState::Inactive;
}

// state is that of the current branch, taken whether a branch of this block has been chosen so
// far. After #if 0 both are Inactive; #elif 1 makes both Active; #else then gives Inactive with
// taken Active.
struct CondFrame {
  CondState state;
  CondState taken;
};

class Preprocessor {
 public:
  explicit Preprocessor(std::string_view source) : source_(source) { out_.text.reserve(source.size()); }

  PreprocessedSource run() && {
    for (std::size_t start = 0; start < source_.size();) {
      const std::size_t lf = source_.find('\n', start);
      const std::size_t end = lf == std::string_view::npos ? source_.size() : lf + 1;
      line(start, end);
      start = end;
    }
    return std::move(out_);
  }

 private:
  // Valid for views into source_ only, as it subtracts pointers.
  std::size_t offset_of(std::string_view part) const { return static_cast<std::size_t>(part.data() - source_.data()); }

  void line(std::size_t start, std::size_t end) {
    const std::string_view text = source_.substr(start, end - start);
    const std::string_view head = trim_start_white_space(text);
    // A # inside a block comment is plain text. The counters are 0 whenever in_comment_ is set, as
    // only copied lines change it, so such a line is copied.
    if (!in_comment_ && head.starts_with('#')) {
      directive(trim_start_white_space(head.substr(1)));
      blank(text);
    } else if (inactive_frames_ > 0) {
      // Inactive is asked before undecided: within a branch that is off, an undecided one can
      // never become live, so it gets no span.
      blank(text);
    } else if (undecided_frames_ > 0) {
      blank(text);
      mark_undecided(trim_end_white_space(head));
    } else {
      out_.text.append(text);
      track_comment(text);
    }
  }

  // One space per byte keeps the offsets, and the kept line ends keep the line numbers.
  void blank(std::string_view text) {
    for (const char c : text) out_.text.push_back(c == '\r' || c == '\n' ? c : ' ');
  }

  // Undecided lines joined by white space alone make one span.
  void mark_undecided(std::string_view trimmed) {
    if (trimmed.empty()) return;
    const auto start = static_cast<std::uint32_t>(offset_of(trimmed));
    const auto end = static_cast<std::uint32_t>(start + trimmed.size());
    if (!out_.undecided.empty()) {
      ByteSpan& last = out_.undecided.back();
      // A directive between two lines contains a #, so it starts a new span; blank lines do not.
      if (trim_white_space(source_.substr(last.end, start - last.end)).empty()) {
        last.end = end;
        return;
      }
    }
    out_.undecided.push_back(ByteSpan{start, end});
  }

  // Whether a copied line ends inside a block comment; literals are not recognised.
  void track_comment(std::string_view text) {
    std::size_t i = 0;
    for (;;) {
      if (in_comment_) {
        const std::size_t close = text.find("*/", i);
        if (close == std::string_view::npos) return;
        in_comment_ = false;
        i = close + 2;
      } else {
        const std::size_t open = text.find("/*", i);
        const std::size_t line_comment = text.find("//", i);
        if (open == std::string_view::npos || line_comment < open) return;
        in_comment_ = true;
        // Steps over both characters of the opening mark, so its star cannot also serve as the
        // start of a closing mark.
        i = open + 2;
      }
    }
  }

  void directive(std::string_view text) {
    const std::string_view name = leading_name(text);
    const std::string_view rest = text.substr(name.size());
    const std::string_view argument = trim_white_space(before_line_comment(rest));
    const bool fully_active = inactive_frames_ == 0 && undecided_frames_ == 0;
    if (name == "if") {
      // Conditions are pushed inside dead branches too, so that each #endif takes off its own
      // frame.
      const CondState s = eval_if_condition(argument, defined_);
      push(CondFrame{s, s});
    } else if (name == "elif" && !frames_.empty()) {
      const CondState taken = frames_.back().taken;
      // Once a branch is undecided, the later ones depend on it and stay undecided, even with
      // #elif 0.
      if (taken == CondState::Undecided) replace_top({CondState::Undecided, CondState::Undecided});
      else if (taken == CondState::Active) replace_top({CondState::Inactive, CondState::Active});
      else {
        const CondState s = eval_if_condition(argument, defined_);
        replace_top({s, s});
      }
    } else if (name == "else" && !frames_.empty()) {
      const CondState taken = frames_.back().taken;
      if (taken == CondState::Undecided) replace_top({CondState::Undecided, CondState::Undecided});
      else replace_top({taken == CondState::Inactive ? CondState::Active : CondState::Inactive, CondState::Active});
    } else if (name == "endif" && !frames_.empty()) {
      count(frames_.back().state, -1);
      frames_.pop_back();
    } else if (name == "ifdef" || name == "ifndef") {
      const bool defined = defined_.contains(leading_name(argument));
      const CondState s = defined == (name == "ifdef") ? CondState::Active : CondState::Inactive;
      push(CondFrame{s, s});
    } else if (name == "define" && fully_active) {
      define(rest);
    } else if (name == "undef" && fully_active) {
      if (const auto it = defined_.find(leading_name(argument)); it != defined_.end()) defined_.erase(it);
    }
  }

  // `rest` follows the word define: a name, then an optional value up to a "//" comment.
  void define(std::string_view rest) {
    const std::string_view after = trim_start_white_space(rest);
    const std::string_view name = leading_name(after);
    if (name.empty()) return;
    defined_.emplace(name);
    // The space after the name matters: "A (5)" leaves " (5)", a value, while "A(x)" leaves "(x)",
    // a parameter list.
    const std::string_view value = after.substr(name.size());
    if (value.starts_with('(')) return;  // a macro with parameters has no value
    const std::string_view kept = trim_end_white_space(before_line_comment(value));
    if (trim_start_white_space(kept).empty()) return;
    // The span starts right after the name, so for "A 5" it covers the space and the 5.
    const auto start = static_cast<std::uint32_t>(offset_of(value));
    const auto end = static_cast<std::uint32_t>(start + kept.size());
    out_.defines.push_back(PreprocessorDefine{std::string(name), ByteSpan{start, end}});
  }

  void push(CondFrame frame) {
    count(frame.state, +1);
    frames_.push_back(frame);
  }

  void replace_top(CondFrame frame) {
    // The old state is taken off the counters before the frame is overwritten.
    count(frames_.back().state, -1);
    count(frame.state, +1);
    frames_.back() = frame;
  }

  void count(CondState state, int delta) {
    if (state == CondState::Inactive) inactive_frames_ += delta;
    if (state == CondState::Undecided) undecided_frames_ += delta;
  }

  std::string_view source_;
  PreprocessedSource out_;
  std::vector<CondFrame> frames_;
  std::ptrdiff_t inactive_frames_ = 0;  // frames whose state is Inactive
  std::ptrdiff_t undecided_frames_ = 0;
  Names defined_{"__MQL5__", "__MQL__"};
  bool in_comment_ = false;  // the last copied line ended inside a block comment
};

}  // namespace

// For example "!(defined(A))" loses the mark, then the parentheses; "defined(A)" is looked up and
// the answer reversed.
CondState eval_if_condition(std::string_view condition, const Names& defined_names) {
  // Parentheses around the whole and leading "!" are taken off in a loop, so a long run of them
  // costs no stack.
  std::string_view c = trim_white_space(condition);
  bool negated = false;
  for (;;) {
    // The two ends are not checked for matching: "(1) || (0)" becomes "1) || (0", which is no
    // number and no defined test, so it is Undecided.
    if (c.size() >= 2 && c.front() == '(' && c.back() == ')') {
      c = trim_white_space(c.substr(1, c.size() - 2));
    } else if (c.starts_with('!')) {
      negated = !negated;
      c = trim_white_space(c.substr(1));
    } else {
      break;
    }
  }
  const CondState state = eval_plain_condition(c, defined_names);
  if (!negated || state == CondState::Undecided) return state;
  return state == CondState::Active ? CondState::Inactive : CondState::Active;
}

PreprocessedSource preprocess(std::string_view source) { return Preprocessor(source).run(); }

}  // namespace velmar::mql5
