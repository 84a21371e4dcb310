#pragma once
// The state of one parse and its operations: token operations here, expressions in
// expression_parser.cpp, statements in statement_parser.cpp, the top level in program_parser.cpp.
// Nothing fails outward: a construct that cannot be read gives nullopt with the position where the
// failure was noticed, and the statement or declaration around it is skipped and recorded.
//   Mql5Parser parser(tokenize(text, 0, text.size()), {});
//   std::optional<Built> e = parser.parse_comma_expression();
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mql5/lexer/token.hpp"
#include "mql5/parser/syntax_tree.hpp"

namespace velmar::mql5 {

using TypeNames = std::set<std::string, std::less<>>;

// How deep statements and expressions may nest in the parse, and how high an expression tree may
// grow; chains that a loop builds (a + b + c, a.b.c, a, b, c) deepen the tree without deepening
// the parse, so the tree's height is held to the same limit.
inline constexpr unsigned kMaxNesting = 150;

// An expression being built, with the height of its tree (a leaf is 1).
struct Built {
  Mql5Expr expr;
  std::uint32_t height = 1;
};
using Parsed = std::optional<Built>;

// A node over children whose highest is `child_height`, built in place; none when the tree would
// grow past the limit.
template <class T>
[[nodiscard]] Parsed branch(T payload, ByteSpan span, std::uint32_t child_height) {
  Parsed built;
  if (child_height < kMaxNesting) {
    built.emplace();
    built->expr.node.emplace<T>(std::move(payload));
    built->expr.span = span;
    built->height = child_height + 1;
  }
  return built;
}

// A node without children.
template <class T>
[[nodiscard]] Parsed leaf(T payload, ByteSpan span) {
  return branch(std::move(payload), span, 0);
}

class Mql5Parser {
 public:
  Mql5Parser(std::vector<Mql5Token> tokens, TypeNames type_names);

  // Adds the type keywords and every identifier that follows enum, class, struct, union or
  // interface anywhere in the tokens.
  void add_declared_type_names();

  // Token operations. The Eof token is never consumed.
  [[nodiscard]] const Mql5Token& current() const { return tokens_[pos_]; }
  // The token n places ahead, clamped to Eof.
  [[nodiscard]] const Mql5Token& peek_token(std::size_t n) const {
    return tokens_[std::min(pos_ + n, tokens_.size() - 1)];
  }
  [[nodiscard]] bool at_punct(Op p) const { return current().is_punct(p); }
  [[nodiscard]] bool at_ident(std::string_view text) const { return current().is_ident(text); }
  // The kWords row of the identifier n tokens ahead (kNotAWord for any other token).
  [[nodiscard]] std::uint8_t word_at(std::size_t n = 0) const { return peek_token(n).word; }
  [[nodiscard]] bool at_word(Word w) const { return w == word_at(); }
  [[nodiscard]] bool at_eof() const { return current().kind == TokenKind::Eof; }
  void advance() {
    if (at_eof()) return;
    last_end_ = current().span.end;
    ++pos_;
  }
  bool expect_punct(Op p) {
    if (!at_punct(p)) return false;
    advance();
    return true;
  }
  std::optional<std::string> expect_ident();
  // Past the bracket group that opens here, counting only its own kind of bracket; stops at Eof.
  void skip_balanced();
  // Past a template argument or parameter list from its "<": "<" counts +1, ">" -1, ">>" -2.
  void skip_angle_brackets();

  // Expressions.
  Parsed parse_comma_expression();
  Parsed parse_assignment();
  Parsed parse_conditional();
  Parsed parse_binary(int min_level);
  Parsed parse_unary();
  Parsed parse_nested_unary();
  std::optional<std::string> parse_type();

  // Statements and local declarations.
  Mql5Stmt parse_statement();
  std::vector<Mql5Stmt> parse_block();
  std::optional<Mql5Stmt> parse_simple_statement();
  Parsed parse_paren_condition();
  // The declarators after a type and a first name just read; the name's span starts at `name_start`.
  std::optional<std::vector<Mql5VarDecl>> parse_declarators(const std::string& type, std::string name,
                                                            std::uint32_t name_start);
  Parsed parse_initializer();
  ByteSpan skip_to_recovery(std::size_t start);

  // The top level.
  void parse_top_level();
  bool parse_declaration(const std::string* class_name, bool is_input);
  // What follows a parameter list: false on failure, else the body (none for a prototype).
  bool parse_function_tail(std::optional<std::vector<Mql5Stmt>>& body);

  [[nodiscard]] Mql5Program take_program() && { return std::move(program_); }

 private:
  // Raises the nesting depth for its lifetime; false (and no change) past the limit.
  class Nesting {
   public:
    explicit Nesting(unsigned& depth) : depth_(depth), entered_(depth < kMaxNesting) { depth_ += entered_; }
    ~Nesting() { depth_ -= entered_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    explicit operator bool() const { return entered_; }

   private:
    unsigned& depth_;
    bool entered_;
  };

  [[nodiscard]] std::uint32_t start_offset() const { return current().span.start; }
  // The end of the last consumed token, never before `start`.
  [[nodiscard]] std::uint32_t end_from(std::uint32_t start) const { return std::max(start, last_end_); }
  [[nodiscard]] bool is_type_name(std::string_view word) const { return type_names_.contains(word); }

  Parsed parse_assigned_value(Built target);
  Parsed parse_choice(Built cond);
  Parsed parse_prefix(Op op);
  Parsed parse_primary();
  Parsed parse_operand();
  [[nodiscard]] bool at_postfix() const;
  Parsed parse_postfix(Built e);
  std::optional<std::vector<Mql5Expr>> parse_arguments(std::uint32_t& height);
  Parsed parse_keyword_expression(const Mql5Token& word);

  std::optional<Mql5Stmt> parse_keyword_statement();
  std::optional<Mql5Stmt> parse_if();
  std::optional<Mql5Stmt> parse_do_while();
  std::optional<Mql5Stmt> parse_while();
  std::optional<Mql5Stmt> parse_return();
  std::optional<Mql5Stmt> parse_for();
  std::optional<Mql5Stmt> parse_switch();
  std::optional<Mql5Stmt> parse_declaration_statement();
  bool starts_declaration() const;

  void skip_input_group(std::size_t p);
  void parse_enum(std::size_t p);
  void parse_class(std::size_t p);
  bool parse_class_body(const std::string& name, std::size_t p);
  bool parse_function(std::string name, std::string return_type, std::optional<std::string> class_name,
                      std::uint32_t start);
  bool parse_destructor();
  std::optional<Mql5Param> parse_param();
  void recover(std::size_t p) { (void)skip_to_recovery(p); }

  std::vector<Mql5Token> tokens_;
  TypeNames type_names_;
  Mql5Program program_;
  std::size_t pos_ = 0;
  unsigned depth_ = 0;
  std::uint32_t last_end_ = 0;
};

}  // namespace velmar::mql5
