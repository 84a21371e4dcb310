// Statements, local declarations, initializers and the recovery that skips what cannot be read.
#include <algorithm>
#include <array>

#include "mql5/parser/internal/mql5_parser.hpp"

namespace velmar::mql5 {

namespace {

// The span is left empty here because the end is unknown until the caller has finished;
// parse_statement and parse_simple_statement fill it in.
Mql5Stmt statement(Mql5Stmt::Node node) { return Mql5Stmt{std::move(node), ByteSpan{}}; }

}  // namespace

// Always yields a statement. On failure the parse is not rewound: the skip continues from where
// reading stopped, but its span starts at the first token. Unless it stands at "}" or the end of
// the file, a call consumes at least one token, and the loops in parse_block and parse_switch
// depend on that to finish.
Mql5Stmt Mql5Parser::parse_statement() {
  const std::size_t first = pos_;
  const std::uint32_t start = start_offset();
  std::optional<Mql5Stmt> s;
  {
    // When the nesting guard refuses another level, `s` stays empty and the statement is skipped
    // like an unreadable one, which bounds the recursion on deeply nested input.
    const Nesting nesting(depth_);
    if (nesting) s = parse_keyword_statement();
  }
  if (!s) return Mql5Stmt{stmt::Skipped{}, skip_to_recovery(first)};
  s->span = ByteSpan{start, end_from(start)};
  return std::move(*s);
}

// The statement at the current token, without its span; none when it cannot be read. Each form
// has its own function, so that a nested statement costs only that form's frame of stack.
std::optional<Mql5Stmt> Mql5Parser::parse_keyword_statement() {
  if (expect_punct("{")) return statement(stmt::Block{parse_block()});
  if (expect_punct(";")) return statement(stmt::Empty{});
  const std::uint8_t word = word_at();
  if (Word("if") == word) return parse_if();
  if (Word("do") == word) return parse_do_while();
  if (Word("while") == word) return parse_while();
  if (Word("for") == word) return parse_for();
  if (Word("switch") == word) return parse_switch();
  if (Word("return") == word) return parse_return();
  if (Word("break") == word) {
    if (!peek_token(1).is_punct(";")) return std::nullopt;
    advance();
    advance();
    return statement(stmt::Break{});
  }
  if (Word("continue") == word) {
    advance();
    if (!expect_punct(";")) return std::nullopt;
    return statement(stmt::Continue{});
  }
  return parse_simple_statement();
}

// The inner call takes any "else" it meets first, so in `if (a) if (b) x; else y;` the else
// belongs to `if (b)`. An unreadable branch becomes a Skipped node inside the If, whereas an
// unreadable condition loses the whole statement.
std::optional<Mql5Stmt> Mql5Parser::parse_if() {
  advance();
  Parsed cond = parse_paren_condition();
  if (!cond) return std::nullopt;
  Mql5Stmt then_branch = parse_statement();
  std::optional<Box<Mql5Stmt>> else_branch;
  if (at_word("else")) {
    advance();
    else_branch = parse_statement();
  }
  return statement(stmt::If{std::move(cond->expr), std::move(then_branch), std::move(else_branch)});
}

std::optional<Mql5Stmt> Mql5Parser::parse_do_while() {
  advance();
  Mql5Stmt body = parse_statement();
  if (!at_word("while")) return std::nullopt;
  advance();
  Parsed cond = parse_paren_condition();
  if (!cond || !expect_punct(";")) return std::nullopt;
  return statement(stmt::DoWhile{std::move(body), std::move(cond->expr)});
}

std::optional<Mql5Stmt> Mql5Parser::parse_while() {
  advance();
  Parsed cond = parse_paren_condition();
  if (!cond) return std::nullopt;
  return statement(stmt::While{std::move(cond->expr), parse_statement()});
}

std::optional<Mql5Stmt> Mql5Parser::parse_return() {
  advance();
  if (expect_punct(";")) return statement(stmt::Return{});
  Parsed value = parse_comma_expression();
  if (!value || !expect_punct(";")) return std::nullopt;
  return statement(stmt::Return{std::move(value->expr)});
}

// The first ";" is consumed on both paths: directly when there is no initializer, otherwise by
// parse_simple_statement as its own terminator. `for (;;)` therefore gives no init, no condition
// and an empty step list.
std::optional<Mql5Stmt> Mql5Parser::parse_for() {
  advance();
  if (!expect_punct("(")) return std::nullopt;
  std::optional<Box<Mql5Stmt>> init;
  if (!expect_punct(";")) {
    std::optional<Mql5Stmt> s = parse_simple_statement();
    if (!s) return std::nullopt;
    init = std::move(*s);
  }
  std::optional<Mql5Expr> cond;
  if (!at_punct(";")) {
    Parsed c = parse_comma_expression();
    if (!c) return std::nullopt;
    cond = std::move(c->expr);
  }
  if (!expect_punct(";")) return std::nullopt;
  std::vector<Mql5Expr> step;
  while (!at_punct(")") && !at_eof()) {
    // parse_assignment stops at a comma, so `i++, j--` becomes two step expressions instead of one
    // comma expression.
    Parsed s = parse_assignment();
    if (!s) return std::nullopt;
    step.push_back(std::move(s->expr));
    if (!expect_punct(",")) break;
  }
  if (!expect_punct(")")) return std::nullopt;
  Mql5Stmt body = parse_statement();
  return statement(stmt::For{std::move(init), std::move(cond), std::move(step), std::move(body)});
}

// Statements are attached to the latest label, so `case 1: case 2: x;` gives two cases, the first
// with an empty body. A statement before the first label makes the whole switch unreadable.
std::optional<Mql5Stmt> Mql5Parser::parse_switch() {
  advance();
  Parsed subject = parse_paren_condition();
  if (!subject || !expect_punct("{")) return std::nullopt;
  std::vector<Mql5Case> cases;
  while (!at_punct("}") && !at_eof()) {
    if (at_word("case")) {
      advance();
      Parsed label = parse_conditional();
      if (!label || !expect_punct(":")) return std::nullopt;
      cases.push_back(Mql5Case{std::move(label->expr), {}});
    } else if (at_word("default")) {
      if (!peek_token(1).is_punct(":")) return std::nullopt;
      advance();
      advance();
      cases.push_back(Mql5Case{});
    } else {
      if (cases.empty()) return std::nullopt;
      cases.back().body.push_back(parse_statement());
    }
  }
  if (!expect_punct("}")) return std::nullopt;
  return statement(stmt::Switch{std::move(subject->expr), std::move(cases)});
}

// Expects the "{" to be consumed already. A block still open at the end of the file is returned
// with what was read and is not a failure; a caller that needs the closing brace must notice the
// end itself.
std::vector<Mql5Stmt> Mql5Parser::parse_block() {
  std::vector<Mql5Stmt> stmts;
  while (!at_eof()) {
    if (expect_punct("}")) break;
    stmts.push_back(parse_statement());
  }
  return stmts;
}

Parsed Mql5Parser::parse_paren_condition() {
  if (!expect_punct("(")) return std::nullopt;
  Parsed e = parse_comma_expression();
  if (!e || !expect_punct(")")) return std::nullopt;
  return e;
}

// Two identifiers start a declaration, as do const and static, and a type name with "*" or "&".
bool Mql5Parser::starts_declaration() const {
  const Mql5Token& first = current();
  if (first.kind != TokenKind::Ident) return false;
  if (at_word("const") || at_word("static")) return true;
  const Mql5Token& second = peek_token(1);
  // Two plain identifiers suffice without a type lookup, so a variable of an unknown class is
  // still tried as a declaration. Statement words are excluded so that `return x` does not count.
  if (!is_statement_word(word_at()) && second.kind == TokenKind::Ident && !is_statement_word(word_at(1))) return true;
  // `a * b;` could be a product or a pointer declaration, and only a known type name in first
  // place makes it a declaration.
  return (second.is_punct("*") || second.is_punct("&")) && peek_token(2).kind == TokenKind::Ident &&
         is_type_name(first.text);
}

// Sets its own span because parse_for calls it directly, without parse_statement around it. The
// closing ";" is part of the statement and is required.
std::optional<Mql5Stmt> Mql5Parser::parse_simple_statement() {
  const std::uint32_t start = start_offset();
  std::optional<Mql5Stmt> s;
  if (starts_declaration()) {
    s = parse_declaration_statement();
  } else if (Parsed e = parse_comma_expression(); e && expect_punct(";")) {
    s = statement(stmt::Expr{std::move(e->expr)});
  }
  if (s) s->span = ByteSpan{start, end_from(start)};
  return s;
}

std::optional<Mql5Stmt> Mql5Parser::parse_declaration_statement() {
  bool is_static = false;
  // Only peeks at the qualifiers, since parse_type consumes them afterwards and returns the type
  // without them. The flag then applies to every declarator, so `static int a, b;` marks both.
  for (std::size_t i = 0; is_type_qualifier(word_at(i)); ++i) is_static = is_static || Word("static") == word_at(i);
  std::optional<std::string> type = parse_type();
  if (!type) return std::nullopt;
  while (at_punct("&") || at_punct("*")) advance();
  const std::uint32_t name_start = start_offset();
  std::optional<std::string> name = expect_ident();
  if (!name) return std::nullopt;
  std::optional<std::vector<Mql5VarDecl>> decls = parse_declarators(*type, std::move(*name), name_start);
  if (!decls || !expect_punct(";")) return std::nullopt;
  for (Mql5VarDecl& d : *decls) d.is_static = is_static;
  return statement(stmt::Decl{std::move(*decls)});
}

// The caller has already read the type and the first name, and must check for the closing ";"
// itself. Each declarator gets its own copy of the type: `double a = 1, b[10], c;` gives three
// variables of type double, with is_array set for `b` alone. The array size is skipped and not
// kept.
std::optional<std::vector<Mql5VarDecl>> Mql5Parser::parse_declarators(const std::string& type, std::string name,
                                                                      std::uint32_t name_start) {
  std::vector<Mql5VarDecl> decls;
  for (;;) {
    Mql5VarDecl d;
    d.name = std::move(name);
    d.type = type;
    while (at_punct("[")) {
      skip_balanced();
      d.is_array = true;
    }
    if (expect_punct("=")) {
      Parsed init = parse_initializer();
      if (!init) return std::nullopt;
      d.init = std::move(init->expr);
    } else if (at_punct("(")) {
      skip_balanced();  // constructor arguments are not recorded
    }
    // Closed before the comma is consumed, so the span ends with this declarator's own text.
    d.span = ByteSpan{name_start, end_from(name_start)};
    decls.push_back(std::move(d));
    if (!expect_punct(",")) return decls;
    while (at_punct("&") || at_punct("*")) advance();
    name_start = start_offset();
    std::optional<std::string> next = expect_ident();
    if (!next) return std::nullopt;
    name = std::move(*next);
  }
}

// An unbraced value is read by parse_assignment, which leaves a following comma to the next
// declarator. A braced list may be empty or end in a comma, as in `{1, 2,}`, because the loop
// tests for "}" again after each comma.
Parsed Mql5Parser::parse_initializer() {
  if (!at_punct("{")) return parse_assignment();
  const std::uint32_t start = start_offset();
  advance();
  std::vector<Mql5Expr> items;
  std::uint32_t height = 0;
  while (!at_punct("}")) {
    if (at_eof()) return std::nullopt;
    Parsed item;
    if (at_punct("{")) {
      const Nesting nesting(depth_);  // nested braces nest the parse
      if (nesting) item = parse_initializer();
    } else {
      item = parse_assignment();
    }
    if (!item) return std::nullopt;
    // The tallest item decides the height handed to `branch` for the whole list.
    height = std::max(height, item->height);
    items.push_back(std::move(item->expr));
    if (expect_punct(",")) continue;
    if (current().kind == TokenKind::Punct) break;
    return std::nullopt;
  }
  if (!expect_punct("}")) return std::nullopt;
  return branch(expr::List{std::move(items)}, ByteSpan{start, last_end_}, height);
}

// Skips through the next ";" or balanced "{...}", or stops before a "}", which stays for the
// enclosing block to close on. Parentheses and brackets are passed over as units, so a ";" inside
// them does not end the skip.
ByteSpan Mql5Parser::skip_to_recovery(std::size_t start) {
  // A parse that failed without consuming anything would otherwise be retried at the same token
  // forever, for instance when it stopped on a word it could not use.
  if (pos_ == start && !at_punct("}") && !at_eof()) advance();
  for (;;) {
    if (at_punct("(") || at_punct("[")) {
      skip_balanced();
    } else if (at_punct(";")) {
      advance();
      break;
    } else if (at_punct("{")) {
      skip_balanced();
      break;
    } else if (at_punct("}") || at_eof()) {
      break;
    } else {
      advance();
    }
  }
  // The index is clamped because `start` may lie past the last token; the token list must not be
  // empty.
  const std::uint32_t from = tokens_[std::min(start, tokens_.size() - 1)].span.start;
  // A recovery that consumed nothing gives an empty span at its start.
  const ByteSpan span{from, pos_ > start ? std::max(from, last_end_) : from};
  // Recoveries are listed as they finish, so an inner skip can come before a later one that
  // encloses it.
  program_.skipped.push_back(span);
  return span;
}

}  // namespace velmar::mql5
