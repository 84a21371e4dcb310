#pragma once
// The syntax tree of one MQL5 file, as parse_program builds it: plain owned data (every node owns
// its children, nothing is shared), never changed after parsing. Spans are byte offsets into the
// source text; nothing refers to the tokens or to the text itself.
//   const Mql5Program program = parse_program(source);
//   for (const Mql5Function& f : program.functions)
//     if (f.name == "OnTick") walk(f.body);
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mql5/byte_span.hpp"
#include "mql5/parser/box.hpp"

namespace velmar::mql5 {

struct Mql5Expr;
struct Mql5Stmt;

// The order of the alternatives of Mql5Expr::Node.
enum class ExprKind : std::uint8_t {
  Number, Str, Bool, Name, Member, Index, Call, Unary, IncDec, Binary, Conditional, Assign, Cast, List, Unreadable
};

namespace expr {
struct Number {
  double value = 0;  // also a character literal's code point; colour and date literals are 0
};
struct Str {
  std::string text;  // adjacent literals joined
};
struct Bool {
  bool value = false;
};
struct Name {
  std::string name;  // A::B gives B
};
struct Member {
  Box<Mql5Expr> object;
  std::string member;
};
struct Index {
  Box<Mql5Expr> base;
  Box<Mql5Expr> index;
};
struct Call {
  Box<Mql5Expr> callee;  // a Name, or a Member for obj.f(x)
  std::vector<Mql5Expr> args;
};
struct Unary {
  std::string_view op;  // "!", "-", "+" or "~"
  Box<Mql5Expr> operand;
};
struct IncDec {
  double step = 1;  // +1 for "++", -1 for "--", prefix and postfix alike
  Box<Mql5Expr> target;
};
struct Binary {
  std::string_view op;
  Box<Mql5Expr> left;
  Box<Mql5Expr> right;
};
struct Conditional {
  Box<Mql5Expr> cond;
  Box<Mql5Expr> then_value;
  Box<Mql5Expr> else_value;
};
struct Assign {
  std::optional<std::string_view> op;  // the binary operator of a compound assignment; none for "="
  Box<Mql5Expr> target;
  Box<Mql5Expr> value;
};
struct Cast {
  std::string type;
  Box<Mql5Expr> operand;
};
struct List {
  std::vector<Mql5Expr> items;  // a brace initializer, or the comma operator's pair: a, b, c is [[a, b], c]
};
struct Unreadable {};  // new ..., delete ..., sizeof ...
}  // namespace expr

// Operator texts are rows of the tokenizer's operator table. Address-of and dereference make no
// node: the operand stands alone.
struct Mql5Expr {
  using Node = std::variant<expr::Number, expr::Str, expr::Bool, expr::Name, expr::Member, expr::Index, expr::Call,
                            expr::Unary, expr::IncDec, expr::Binary, expr::Conditional, expr::Assign, expr::Cast,
                            expr::List, expr::Unreadable>;
  Node node;
  ByteSpan span;

  [[nodiscard]] ExprKind kind() const { return static_cast<ExprKind>(node.index()); }
  template <class T>
  [[nodiscard]] const T* as() const { return std::get_if<T>(&node); }
};

// One declarator of a variable declaration.
struct Mql5VarDecl {
  std::string name;
  std::string type;  // one identifier: no qualifiers, template arguments, "&", "*" or brackets
  std::optional<Mql5Expr> init;  // a brace initializer is a List
  bool is_array = false;
  bool is_static = false;  // a "static" declaration inside a function; never set on globals
  ByteSpan span;           // from the name to the end of its brackets or initializer
};

struct Mql5Case {
  std::optional<Mql5Expr> label;  // none for default
  std::vector<Mql5Stmt> body;     // up to the next case, default or the closing brace
};

// The order of the alternatives of Mql5Stmt::Node.
enum class StmtKind : std::uint8_t {
  Decl, Expr, If, For, While, DoWhile, Switch, Return, Break, Continue, Block, Skipped, Empty
};

namespace stmt {
struct Decl {
  std::vector<Mql5VarDecl> decls;
};
struct Expr {
  Mql5Expr expr;
};
struct If {
  Mql5Expr cond;
  Box<Mql5Stmt> then_branch;
  std::optional<Box<Mql5Stmt>> else_branch;
};
struct For {
  std::optional<Box<Mql5Stmt>> init;  // a Decl or Expr statement
  std::optional<Mql5Expr> cond;
  std::vector<Mql5Expr> step;
  Box<Mql5Stmt> body;
};
struct While {
  Mql5Expr cond;
  Box<Mql5Stmt> body;
};
struct DoWhile {
  Box<Mql5Stmt> body;
  Mql5Expr cond;
};
struct Switch {
  Mql5Expr subject;
  std::vector<Mql5Case> cases;
};
struct Return {
  std::optional<Mql5Expr> value;
};
struct Break {};
struct Continue {};
struct Block {
  std::vector<Mql5Stmt> stmts;
};
struct Skipped {};  // the statement's span is the code the parser skipped
struct Empty {};
}  // namespace stmt

struct Mql5Stmt {
  using Node = std::variant<stmt::Decl, stmt::Expr, stmt::If, stmt::For, stmt::While, stmt::DoWhile, stmt::Switch,
                            stmt::Return, stmt::Break, stmt::Continue, stmt::Block, stmt::Skipped, stmt::Empty>;
  Node node;
  ByteSpan span;

  [[nodiscard]] StmtKind kind() const { return static_cast<StmtKind>(node.index()); }
  template <class T>
  [[nodiscard]] const T* as() const { return std::get_if<T>(&node); }
};

struct Mql5Param {
  std::string name;  // empty when the parameter has no name
  std::string type;  // empty when no type could be read
  std::optional<Mql5Expr> default_value;
  bool by_ref = false;  // "&" or "*" before the name, or brackets after it
};

struct Mql5Function {
  std::string name;         // for Class::name, the part after "::"
  std::string return_type;  // empty for a constructor
  std::vector<Mql5Param> params;
  std::vector<Mql5Stmt> body;
  std::optional<std::string> class_name;  // the class whose body holds it, or the name before "::"
  ByteSpan span;                          // from the first token of the declaration to the closing brace
};

struct Mql5Global {
  Mql5VarDecl decl;
  bool is_input = false;  // declared with input or sinput
};

// A named value: a #define value that reads as one whole expression, or an enumerator written
// with "=".
struct Mql5Define {
  std::string name;
  Mql5Expr value;
};

struct Mql5Field {
  std::string name;
  std::string type;
};

struct Mql5Program {
  std::vector<Mql5Global> globals;  // one per declarator, inputs included, in source order
  std::vector<Mql5Define> defines;  // in the order of their value's position in the file
  std::vector<std::string> enum_constants;  // every enumerator of every top-level enum
  std::vector<Mql5Function> functions;      // every function written with a body, in source order
  std::vector<ByteSpan> skipped;            // code the parser skipped, in the order it skipped it
  std::vector<ByteSpan> undecided;          // code behind a condition the preprocessor cannot decide
  // Every class, struct, union or interface written with a body: its member variables in order.
  std::map<std::string, std::vector<Mql5Field>, std::less<>> structs;
};

}  // namespace velmar::mql5
