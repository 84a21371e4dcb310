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

// An assignment operator and the binary one it applies first: "+=" holds "+", plain "=" holds
// none.
struct AssignmentOperator {
  std::string_view op;
  std::optional<std::string_view> binary;
};

constexpr std::array<AssignmentOperator, 11> kAssignmentOperators = {{
    {"=", std::nullopt}, {"+=", "+"}, {"-=", "-"}, {"*=", "*"}, {"/=", "/"}, {"%=", "%"},
    {"&=", "&"}, {"|=", "|"}, {"^=", "^"}, {"<<=", "<<"}, {">>=", ">>"},
}};

// By operator row: the binary level (0 for none) and the assignment operator (null for none).
constexpr std::array<int, kOperatorTable.size()> kLevelByRow = [] {
  std::array<int, kOperatorTable.size()> levels{};
  // Rows not named in the table keep the 0 from the braces above, which ends the loop in
  // parse_binary.
  for (const BinaryOperator& b : kBinaryOperators) levels[Op::row_of(b.op)] = b.level;
  return levels;
}();

constexpr std::array<const AssignmentOperator*, kOperatorTable.size()> kAssignmentByRow = [] {
  std::array<const AssignmentOperator*, kOperatorTable.size()> rows{};
  // The pointers lead into kAssignmentOperators, which has static storage; a table local to this
  // lambda could not be pointed to from a constexpr result.
  for (const AssignmentOperator& a : kAssignmentOperators) rows[Op::row_of(a.op)] = &a;
  return rows;
}();

int binary_level(const Mql5Token& t) { return t.kind == TokenKind::Punct ? kLevelByRow[t.op] : 0; }

const AssignmentOperator* assignment_operator(const Mql5Token& t) {
  return t.kind == TokenKind::Punct ? kAssignmentByRow[t.op] : nullptr;
}

ByteSpan join(const Mql5Expr& first, const Mql5Expr& last) { return ByteSpan{first.span.start, last.span.end}; }

// Joins the two sides of a comma into a List. The span is taken before the expressions are moved
// from. push_back moves them in; a braced list of items would copy both trees, as initializer_list
// elements are const.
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

// Each level hands a plain operand up in place: only a node that wraps it moves it.

Parsed Mql5Parser::parse_comma_expression() {
  // Each comma wraps what was read so far, so a, b, c becomes List[List[a, b], c]. A failed right
  // side empties `e`, which also ends the loop.
  Parsed e = parse_assignment();
  while (e && at_punct(",")) {
    advance();
    Parsed r = parse_assignment();
    e = r ? pair_list(std::move(*e), std::move(*r)) : std::nullopt;
  }
  return e;
}

Parsed Mql5Parser::parse_assignment() {
  Parsed t = parse_conditional();
  if (t && assignment_operator(current()) != nullptr) t = parse_assigned_value(std::move(*t));
  return t;
}

// The operator and value after an assignment's target; a = b = c associates to the right, and the
// nesting keeps a long chain off the stack.
Parsed Mql5Parser::parse_assigned_value(Built target) {
  // Taken before advance(), which moves current() on; the pointer stays valid since it leads into
  // the constant table.
  const AssignmentOperator* op = assignment_operator(current());
  advance();
  const Nesting nesting(depth_);
  if (!nesting) return std::nullopt;
  Parsed v = parse_assignment();
  if (!v) return std::nullopt;
  const ByteSpan span = join(target.expr, v->expr);
  const std::uint32_t height = std::max(target.height, v->height);
  return branch(expr::Assign{op->binary, std::move(target.expr), std::move(v->expr)}, span, height);
}

Parsed Mql5Parser::parse_conditional() {
  Parsed c = parse_binary(1);
  if (c && at_punct("?")) c = parse_choice(std::move(*c));
  return c;
}

// The branches after a condition and its "?".
Parsed Mql5Parser::parse_choice(Built cond) {
  advance();
  const Nesting nesting(depth_);
  if (!nesting) return std::nullopt;
  // Both branches are read at assignment level, so a ? b : c ? d : e puts the second choice in the
  // last branch, and a comma ends a branch.
  Parsed a = parse_assignment();
  if (!a || !expect_punct(":")) return std::nullopt;
  Parsed b = parse_assignment();
  if (!b) return std::nullopt;
  const ByteSpan span = join(cond.expr, b->expr);
  const std::uint32_t height = std::max({cond.height, a->height, b->height});
  return branch(expr::Conditional{std::move(cond.expr), std::move(a->expr), std::move(b->expr)}, span, height);
}

Parsed Mql5Parser::parse_binary(int min_level) {
  Parsed l = parse_nested_unary();
  for (int level = 0; l && (level = binary_level(current())) >= min_level && level > 0;) {
    const std::string_view op = current().punct();
    advance();
    // One level higher for the right side makes equal operators group to the left. In a - b - c
    // the call for b has a minimum of 10 and stops at the second "-" (9), and the loop folds a - b
    // before it reads c. In a + b * c the "*" (10) passes, so b * c becomes the right side.
    Parsed r = parse_binary(level + 1);
    if (!r) {
      l.reset();
      break;
    }
    const ByteSpan span = join(l->expr, r->expr);
    const std::uint32_t height = std::max(l->height, r->height);
    l = branch(expr::Binary{op, std::move(l->expr), std::move(r->expr)}, span, height);
  }
  return l;
}

// The operands of parse_binary come through here, so each pair of parentheses, which leads back to
// parse_binary, takes a further step of depth. When Nesting refuses, the expression fails instead
// of recursing on.
Parsed Mql5Parser::parse_nested_unary() {
  const Nesting nesting(depth_);
  if (!nesting) return std::nullopt;
  return parse_unary();
}

Parsed Mql5Parser::parse_unary() {
  const Mql5Token& t = current();
  if (t.kind != TokenKind::Punct) return parse_primary();
  for (const Op prefix : {Op("++"), Op("--"), Op("!"), Op("-"), Op("+"), Op("~"), Op("&"), Op("*")})
    if (t.is_punct(prefix)) return parse_prefix(prefix);
  // A cast is told from a parenthesised name by what stands inside: (int) -b is a cast, while (a)
  // - b with a plain name goes to parse_primary and becomes a subtraction. (CObject*)p has "*" in
  // the third place, does not match, and then fails in parse_operand.
  const Mql5Token& name = peek_token(1);
  if (t.is_punct("(") && name.kind == TokenKind::Ident && peek_token(2).is_punct(")") &&
      (is_type_name(name.text) || (name.text.size() >= 5 && name.text.starts_with("ENUM_")))) {
    const std::uint32_t start = t.span.start;
    std::string type = name.text;
    advance();
    advance();
    advance();
    // The cast takes one unary operand: (int)a + b casts a, not the sum.
    Parsed o = parse_nested_unary();
    if (!o) return std::nullopt;
    const ByteSpan span{start, o->expr.span.end};
    return branch(expr::Cast{std::move(type), std::move(o->expr)}, span, o->height);
  }
  return parse_primary();
}

// A prefix operator at the current token: "++" and "--" step, "&" and "*" leave the operand alone.
Parsed Mql5Parser::parse_prefix(Op op) {
  const std::uint32_t start = start_offset();
  advance();
  const Nesting nesting(depth_);
  if (!nesting) return std::nullopt;
  Parsed o = parse_unary();
  // For "&" and "*" the operand comes back as it is, so its span starts after the sign.
  if (!o || op == Op("&") || op == Op("*")) return o;
  const ByteSpan span{start, o->expr.span.end};
  if (op == Op("++") || op == Op("--"))
    return branch(expr::IncDec{op == Op("++") ? 1.0 : -1.0, std::move(o->expr)}, span, o->height);
  return branch(expr::Unary{op.text(), std::move(o->expr)}, span, o->height);
}

Parsed Mql5Parser::parse_primary() {
  // Postfix forms wrap from the inside out: a.b[0] is a Member inside an Index. They bind tighter
  // than a prefix, as parse_unary gets its operand from here.
  Parsed e = parse_operand();
  while (e && at_postfix()) e = parse_postfix(std::move(*e));
  return e;
}

// A primary form without its postfix forms.
Parsed Mql5Parser::parse_operand() {
  const Mql5Token& t = current();
  const std::uint32_t start = t.span.start;
  switch (t.kind) {
    case TokenKind::Ident: return parse_keyword_expression(t);
    case TokenKind::Number: {
      const double value = t.number;
      advance();
      return leaf(expr::Number{value}, ByteSpan{start, last_end_});
    }
    case TokenKind::Str: {
      std::string text;
      // Neighbouring literals make one string: "a" "b" gives ab, with a span from the first
      // literal to the last.
      while (current().kind == TokenKind::Str) {
        text += current().text;
        advance();
      }
      return leaf(expr::Str{std::move(text)}, ByteSpan{start, last_end_});
    }
    case TokenKind::Punct: {
      if (!t.is_punct("(")) return std::nullopt;
      advance();
      Parsed e = parse_comma_expression();
      // The span is widened to the parentheses, so that for (a + b) * c the joined span begins at
      // "(". No node is added, so the height stays.
      if (e && expect_punct(")")) e->expr.span = ByteSpan{start, last_end_};
      else e.reset();
      return e;
    }
    case TokenKind::Eof: return std::nullopt;
  }
  return std::nullopt;
}

// An identifier at the current token: a literal, a functional cast, new, delete, sizeof or a name.
Parsed Mql5Parser::parse_keyword_expression(const Mql5Token& word) {
  const std::uint32_t start = word.span.start;
  const std::uint8_t row = word_at();
  advance();
  if (Word("true") == row || Word("false") == row) return leaf(expr::Bool{Word("true") == row}, ByteSpan{start, last_end_});
  if (is_type_keyword(row) && at_punct("(")) {
    advance();
    Parsed o = parse_comma_expression();
    if (!o || !expect_punct(")")) return std::nullopt;
    return branch(expr::Cast{word.text, std::move(o->expr)}, ByteSpan{start, last_end_}, o->height);
  }
  // new, delete and sizeof are read past, not modelled: they end in one Unreadable leaf, so the
  // expression around them can still be parsed.
  if (Word("new") == row) {
    if (!parse_type()) return std::nullopt;
    if (at_punct("(")) skip_balanced();
    while (at_punct("[")) skip_balanced();
  } else if (Word("delete") == row) {
    // The operand is parsed just to find where it ends, and then dropped.
    const Nesting nesting(depth_);
    if (!nesting || !parse_unary()) return std::nullopt;
  } else if (Word("sizeof") == row) {
    if (at_punct("(")) skip_balanced();
  } else {
    return leaf(expr::Name{word.text}, ByteSpan{start, last_end_});
  }
  return leaf(expr::Unreadable{}, ByteSpan{start, last_end_});
}

bool Mql5Parser::at_postfix() const {
  // parse_postfix takes whatever is not one of its first four forms as a step, so this list and
  // its cases must change together.
  return at_punct("[") || at_punct(".") || at_punct("(") || at_punct("::") || at_punct("++") || at_punct("--");
}

// One postfix form at the current token, applied to `e`.
Parsed Mql5Parser::parse_postfix(Built e) {
  const std::uint32_t start = e.expr.span.start;
  if (expect_punct("[")) {
    Parsed i = parse_comma_expression();
    if (!i || !expect_punct("]")) return std::nullopt;
    const std::uint32_t height = std::max(e.height, i->height);
    return branch(expr::Index{std::move(e.expr), std::move(i->expr)}, ByteSpan{start, last_end_}, height);
  }
  if (expect_punct(".")) {
    std::optional<std::string> member = expect_ident();
    if (!member) return std::nullopt;
    return branch(expr::Member{std::move(e.expr), std::move(*member)}, ByteSpan{start, last_end_}, e.height);
  }
  if (expect_punct("(")) {
    std::uint32_t height = e.height;
    std::optional<std::vector<Mql5Expr>> args = parse_arguments(height);
    if (!args) return std::nullopt;
    return branch(expr::Call{std::move(e.expr), std::move(*args)}, ByteSpan{start, last_end_}, height);
  }
  if (expect_punct("::")) {
    // What stood before "::" is dropped.
    std::optional<std::string> name = expect_ident();
    if (!name) return std::nullopt;
    return leaf(expr::Name{std::move(*name)}, ByteSpan{start, last_end_});
  }
  // Prefix and postfix steps make the same IncDec node, so apart from the spans the tree does not
  // tell x++ from ++x.
  const double step = at_punct("++") ? 1.0 : -1.0;
  advance();
  return branch(expr::IncDec{step, std::move(e.expr)}, ByteSpan{start, last_end_}, e.height);
}

// The arguments after a call's "(" through its ")"; `height` rises to the highest argument's.
std::optional<std::vector<Mql5Expr>> Mql5Parser::parse_arguments(std::uint32_t& height) {
  std::vector<Mql5Expr> args;
  while (!at_punct(")") && !at_eof()) {
    // Read at assignment level, so that a comma separates arguments. f() gives an empty list,
    // f(a,) is taken as f(a), and f(,a) fails.
    Parsed a = parse_assignment();
    if (!a) return std::nullopt;
    height = std::max(height, a->height);
    args.push_back(std::move(a->expr));
    if (!expect_punct(",")) break;
  }
  if (!expect_punct(")")) return std::nullopt;
  return args;
}

// Reads a type and gives its last plain name: A::B gives B, unsigned int gives int. Qualifiers,
// template arguments and a trailing const are passed over and not kept.
std::optional<std::string> Mql5Parser::parse_type() {
  while (is_type_qualifier(word_at())) advance();
  std::optional<std::string> name = expect_ident();
  if (!name) return std::nullopt;
  if (same_text(*name, "unsigned") && is_type_keyword(word_at())) name = expect_ident();
  for (;;) {
    if (at_punct("::")) {
      // Looks ahead first, so that expect_ident below is sure to find a name; the next round reads
      // *name.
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
  while (at_word("const")) advance();
  return name;
}

}  // namespace velmar::mql5
