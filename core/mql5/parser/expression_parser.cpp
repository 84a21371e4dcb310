// Expressions, from the comma operator down to literals, and type names.
#include <algorithm>
#include <array>

#include "mql5/parser/internal/mql5_parser.hpp"

namespace velmar::mql5 {

namespace {

struct BinaryOperator {
  std::string_view op;
  int level;  // higher binds tighter; all associate to the left
};

constexpr std::array<BinaryOperator, 18> kBinaryOperators = {{
    {"*", 10}, {"/", 10}, {"%", 10}, {"+", 9}, {"-", 9}, {"<<", 8}, {">>", 8}, {"<", 7}, {">", 7},
    {"<=", 7}, {">=", 7}, {"==", 6}, {"!=", 6}, {"&", 5}, {"^", 4}, {"|", 3}, {"&&", 2}, {"||", 1},
}};

struct AssignmentOperator {
  std::string_view op;
  std::optional<std::string_view> binary;
};

constexpr std::array<AssignmentOperator, 11> kAssignmentOperators = {{
    {"=", std::nullopt}, {"+=", "+"}, {"-=", "-"}, {"*=", "*"}, {"/=", "/"}, {"%=", "%"},
    {"&=", "&"}, {"|=", "|"}, {"^=", "^"}, {"<<=", "<<"}, {">>=", ">>"},
}};

int binary_level(const Mql5Token& t) {
  if (t.kind != TokenKind::Punct) return 0;
  for (const BinaryOperator& b : kBinaryOperators)
    if (b.op == t.punct) return b.level;
  return 0;
}

const AssignmentOperator* assignment_operator(const Mql5Token& t) {
  if (t.kind != TokenKind::Punct) return nullptr;
  for (const AssignmentOperator& a : kAssignmentOperators)
    if (a.op == t.punct) return &a;
  return nullptr;
}

ByteSpan join(const Mql5Expr& first, const Mql5Expr& last) { return ByteSpan{first.span.start, last.span.end}; }

Built leaf(Mql5Expr::Node node, ByteSpan span) { return Built{Mql5Expr{std::move(node), span}, 1}; }

Parsed pair_list(Built a, Built b) {
  const ByteSpan span = join(a.expr, b.expr);
  const std::uint32_t height = std::max(a.height, b.height);
  std::vector<Mql5Expr> items;
  items.reserve(2);
  items.push_back(std::move(a.expr));
  items.push_back(std::move(b.expr));
  return branch(expr::List{std::move(items)}, span, height);
}

}  // namespace

Parsed Mql5Parser::parse_comma_expression() {
  Parsed e = parse_assignment();
  while (e && at_punct(",")) {
    advance();
    Parsed r = parse_assignment();
    if (!r) return std::nullopt;
    e = pair_list(std::move(*e), std::move(*r));
  }
  return e;
}

Parsed Mql5Parser::parse_assignment() {
  Parsed t = parse_conditional();
  if (!t) return std::nullopt;
  const AssignmentOperator* op = assignment_operator(current());
  if (op == nullptr) return t;
  advance();
  // a = b = c associates to the right; the nesting keeps a long chain off the stack.
  const Nesting nesting(depth_);
  if (!nesting) return std::nullopt;
  Parsed v = parse_assignment();
  if (!v) return std::nullopt;
  const ByteSpan span = join(t->expr, v->expr);
  const std::uint32_t height = std::max(t->height, v->height);
  return branch(expr::Assign{op->binary, std::move(t->expr), std::move(v->expr)}, span, height);
}

Parsed Mql5Parser::parse_conditional() {
  Parsed c = parse_binary(1);
  if (!c || !at_punct("?")) return c;
  advance();
  const Nesting nesting(depth_);
  if (!nesting) return std::nullopt;
  Parsed a = parse_assignment();
  if (!a || !expect_punct(":")) return std::nullopt;
  Parsed b = parse_assignment();
  if (!b) return std::nullopt;
  const ByteSpan span = join(c->expr, b->expr);
  const std::uint32_t height = std::max({c->height, a->height, b->height});
  return branch(expr::Conditional{std::move(c->expr), std::move(a->expr), std::move(b->expr)}, span, height);
}

Parsed Mql5Parser::parse_binary(int min_level) {
  Parsed l = parse_nested_unary();
  while (l) {
    const int level = binary_level(current());
    if (level == 0 || level < min_level) break;
    const std::string_view op = current().punct;
    advance();
    Parsed r = parse_binary(level + 1);
    if (!r) return std::nullopt;
    const ByteSpan span = join(l->expr, r->expr);
    const std::uint32_t height = std::max(l->height, r->height);
    l = branch(expr::Binary{op, std::move(l->expr), std::move(r->expr)}, span, height);
  }
  return l;
}

Parsed Mql5Parser::parse_nested_unary() {
  const Nesting nesting(depth_);
  if (!nesting) return std::nullopt;
  return parse_unary();
}

Parsed Mql5Parser::parse_unary() {
  const Mql5Token& t = current();
  if (t.kind != TokenKind::Punct) return parse_primary();
  if (t.punct == "++" || t.punct == "--" || t.punct == "!" || t.punct == "-" || t.punct == "+" || t.punct == "~" ||
      t.punct == "&" || t.punct == "*")
    return parse_prefix(t.punct);
  const Mql5Token& name = peek_token(1);
  if (t.punct == "(" && name.kind == TokenKind::Ident && peek_token(2).is_punct(")") &&
      (is_type_name(name.text) || (name.text.size() >= 5 && name.text.starts_with("ENUM_")))) {
    const std::uint32_t start = t.span.start;
    std::string type = name.text;
    advance();
    advance();
    advance();
    Parsed o = parse_nested_unary();
    if (!o) return std::nullopt;
    const ByteSpan span{start, o->expr.span.end};
    return branch(expr::Cast{std::move(type), std::move(o->expr)}, span, o->height);
  }
  return parse_primary();
}

// A prefix operator at the current token: "++" and "--" step, "&" and "*" leave the operand alone.
Parsed Mql5Parser::parse_prefix(std::string_view op) {
  const std::uint32_t start = start_offset();
  advance();
  const Nesting nesting(depth_);
  if (!nesting) return std::nullopt;
  Parsed o = parse_unary();
  if (!o || op == "&" || op == "*") return o;
  const ByteSpan span{start, o->expr.span.end};
  if (op == "++" || op == "--")
    return branch(expr::IncDec{op == "++" ? 1.0 : -1.0, std::move(o->expr)}, span, o->height);
  return branch(expr::Unary{op, std::move(o->expr)}, span, o->height);
}

Parsed Mql5Parser::parse_primary() {
  const Mql5Token& t = current();
  const std::uint32_t start = t.span.start;
  switch (t.kind) {
    case TokenKind::Ident: {
      Parsed word = parse_keyword_expression(t);
      if (!word) return std::nullopt;
      return parse_postfix(std::move(*word));
    }
    case TokenKind::Number: {
      const double value = t.number;
      advance();
      return parse_postfix(leaf(expr::Number{value}, ByteSpan{start, last_end_}));
    }
    case TokenKind::Str: {
      std::string text;
      while (current().kind == TokenKind::Str) {
        text += current().text;
        advance();
      }
      return parse_postfix(leaf(expr::Str{std::move(text)}, ByteSpan{start, last_end_}));
    }
    case TokenKind::Punct: {
      if (!t.is_punct("(")) return std::nullopt;
      advance();
      Parsed e = parse_comma_expression();
      if (!e || !expect_punct(")")) return std::nullopt;
      e->expr.span = ByteSpan{start, last_end_};
      return parse_postfix(std::move(*e));
    }
    case TokenKind::Eof: return std::nullopt;
  }
  return std::nullopt;
}

// An identifier at the current token: a literal, a functional cast, new, delete, sizeof or a name.
Parsed Mql5Parser::parse_keyword_expression(const Mql5Token& word) {
  const std::uint32_t start = word.span.start;
  std::string text = word.text;
  advance();
  if (text == "true" || text == "false") return leaf(expr::Bool{text == "true"}, ByteSpan{start, last_end_});
  if (is_type_keyword(text) && at_punct("(")) {
    advance();
    Parsed o = parse_comma_expression();
    if (!o || !expect_punct(")")) return std::nullopt;
    return branch(expr::Cast{std::move(text), std::move(o->expr)}, ByteSpan{start, last_end_}, o->height);
  }
  if (text == "new") {
    if (!parse_type()) return std::nullopt;
    if (at_punct("(")) skip_balanced();
    while (at_punct("[")) skip_balanced();
  } else if (text == "delete") {
    const Nesting nesting(depth_);
    if (!nesting || !parse_unary()) return std::nullopt;
  } else if (text == "sizeof") {
    if (at_punct("(")) skip_balanced();
  } else {
    return leaf(expr::Name{std::move(text)}, ByteSpan{start, last_end_});
  }
  return leaf(expr::Unreadable{}, ByteSpan{start, last_end_});
}

Parsed Mql5Parser::parse_postfix(Built e) {
  for (;;) {
    const std::uint32_t start = e.expr.span.start;
    Parsed next;
    if (at_punct("[")) {
      advance();
      Parsed i = parse_comma_expression();
      if (!i || !expect_punct("]")) return std::nullopt;
      const std::uint32_t height = std::max(e.height, i->height);
      next = branch(expr::Index{std::move(e.expr), std::move(i->expr)}, ByteSpan{start, last_end_}, height);
    } else if (at_punct(".")) {
      advance();
      std::optional<std::string> member = expect_ident();
      if (!member) return std::nullopt;
      next = branch(expr::Member{std::move(e.expr), std::move(*member)}, ByteSpan{start, last_end_}, e.height);
    } else if (at_punct("(")) {
      advance();
      std::uint32_t height = e.height;
      std::optional<std::vector<Mql5Expr>> args = parse_arguments(height);
      if (!args) return std::nullopt;
      next = branch(expr::Call{std::move(e.expr), std::move(*args)}, ByteSpan{start, last_end_}, height);
    } else if (at_punct("::")) {
      advance();
      std::optional<std::string> name = expect_ident();
      if (!name) return std::nullopt;
      next = leaf(expr::Name{std::move(*name)}, ByteSpan{start, last_end_});
    } else if (at_punct("++") || at_punct("--")) {
      const double step = at_punct("++") ? 1.0 : -1.0;
      advance();
      next = branch(expr::IncDec{step, std::move(e.expr)}, ByteSpan{start, last_end_}, e.height);
    } else {
      return e;
    }
    if (!next) return std::nullopt;
    e = std::move(*next);
  }
}

// The arguments after a call's "(" through its ")"; `height` rises to the highest argument's.
std::optional<std::vector<Mql5Expr>> Mql5Parser::parse_arguments(std::uint32_t& height) {
  std::vector<Mql5Expr> args;
  while (!at_punct(")") && !at_eof()) {
    Parsed a = parse_assignment();
    if (!a) return std::nullopt;
    height = std::max(height, a->height);
    args.push_back(std::move(a->expr));
    if (!expect_punct(",")) break;
  }
  if (!expect_punct(")")) return std::nullopt;
  return args;
}

std::optional<std::string> Mql5Parser::parse_type() {
  while (is_type_qualifier(current())) advance();
  std::optional<std::string> name = expect_ident();
  if (!name) return std::nullopt;
  if (*name == "unsigned" && current().kind == TokenKind::Ident && is_type_keyword(current().text))
    name = expect_ident();
  for (;;) {
    if (at_punct("::")) {
      if (peek_token(1).kind != TokenKind::Ident) return std::nullopt;
      advance();
      name = expect_ident();
    } else if (at_punct("<") && is_type_name(*name)) {
      skip_angle_brackets();
      break;
    } else {
      break;
    }
  }
  while (at_ident("const")) advance();
  return name;
}

}  // namespace velmar::mql5
