/*
 * Renders expressions and statements as one line of text by visiting the node's variant and
 * recursing into its children. The statement overloads call the expression ones, and sketch_list()
 * joins the children held in vectors. Spans are not printed, so two trees that differ only in
 * position give the same text. The recursion goes as deep as the tree does.
 */
#pragma once
// A compact text of a syntax tree, for tests and debugging:
//   sketch(a + b * c) == "Binary(+, a, Binary(*, b, c))"
//   sketch(x = a, b;) == "Expr(List[Assign(x, a), b])"
#include <string>
#include <string_view>

#include "mql5/parser/syntax_tree.hpp"
#include "support/number_format.hpp"

namespace velmar::mql5 {

inline std::string sketch(const Mql5Expr& e);
inline std::string sketch(const Mql5Stmt& s);

// The source text a span covers.
inline std::string_view span_text(std::string_view source, ByteSpan span) {
  // `end` is one past the last byte: in "a + (b)" the span 4 to 7 gives "(b)". The result is a
  // view into `source`, which must outlive it, and `start` must not lie past the end of `source`.
  return source.substr(span.start, span.end - span.start);
}

// Serves any item type with a sketch() overload. Those for declarators and cases are defined
// further down and are found by argument-dependent lookup when the template is instantiated.
template <class T>
std::string sketch_list(const std::vector<T>& items, const char* separator = ", ") {
  std::string out;
  // The separator is added only once `out` holds text, so no separator leads and an empty list
  // gives an empty string.
  for (const T& item : items) out += (out.empty() ? "" : separator) + sketch(item);
  return out;
}

inline std::string sketch(const Mql5Expr& e) {
  // std::visit needs a call that fits every alternative of the variant, so a new kind of
  // expression will not compile until it has an overload here.
  struct Visit {
    // Only the value is known here, not its spelling, so the literals 'A' and 65 both print as 65.
    std::string operator()(const expr::Number& n) const { return support::format_plain(n.value); }
    // The text is put between quotes without escaping, so a quote or line break inside it appears
    // as it is.
    std::string operator()(const expr::Str& s) const { return '"' + s.text + '"'; }
    std::string operator()(const expr::Bool& b) const { return b.value ? "true" : "false"; }
    std::string operator()(const expr::Name& n) const { return n.name; }
    // Children are dereferenced unchecked here and in the overloads below; only the parts held as
    // optional are tested first.
    std::string operator()(const expr::Member& m) const { return "Member(" + sketch(*m.object) + ", " + m.member + ")"; }
    std::string operator()(const expr::Index& i) const {
      return "Index(" + sketch(*i.base) + ", " + sketch(*i.index) + ")";
    }
    std::string operator()(const expr::Call& c) const {
      return "Call(" + sketch(*c.callee) + ", [" + sketch_list(c.args) + "])";
    }
    std::string operator()(const expr::Unary& u) const {
      return "Unary(" + std::string(u.op) + ", " + sketch(*u.operand) + ")";
    }
    std::string operator()(const expr::IncDec& i) const {
      return std::string(i.step > 0 ? "IncDec(+1, " : "IncDec(-1, ") + sketch(*i.target) + ")";
    }
    std::string operator()(const expr::Binary& b) const {
      return "Binary(" + std::string(b.op) + ", " + sketch(*b.left) + ", " + sketch(*b.right) + ")";
    }
    std::string operator()(const expr::Conditional& c) const {
      return "Conditional(" + sketch(*c.cond) + ", " + sketch(*c.then_value) + ", " + sketch(*c.else_value) + ")";
    }
    std::string operator()(const expr::Assign& a) const {
      // `op` is empty for a plain "=", which then prints no operator: "x = a" gives "Assign(x, a)"
      // and "x += 2" gives "Assign(+, x, 2)".
      return "Assign(" + (a.op ? std::string(*a.op) + ", " : "") + sketch(*a.target) + ", " + sketch(*a.value) + ")";
    }
    std::string operator()(const expr::Cast& c) const { return "Cast(" + c.type + ", " + sketch(*c.operand) + ")"; }
    std::string operator()(const expr::List& l) const { return "List[" + sketch_list(l.items) + "]"; }
    std::string operator()(const expr::Unreadable&) const { return "Unreadable"; }
  };
  return std::visit(Visit{}, e.node);
}

// "static x: int[] = 1": the flags, name, type and initializer of a declarator.
inline std::string sketch(const Mql5VarDecl& d) {
  return (d.is_static ? "static " : "") + d.name + ": " + d.type + (d.is_array ? "[]" : "") +
         (d.init ? " = " + sketch(*d.init) : "");
}

inline std::string sketch(const Mql5Case& c) {
  // A case without a label is the default one. The explicit std::string gives both arms of the
  // choice the same type.
  return (c.label ? "case " + sketch(*c.label) : std::string("default")) + ": [" + sketch_list(c.body, "; ") + "]";
}

inline std::string sketch(const Mql5Stmt& s) {
  struct Visit {
    std::string operator()(const stmt::Decl& d) const { return "Decl[" + sketch_list(d.decls) + "]"; }
    std::string operator()(const stmt::Expr& e) const { return "Expr(" + sketch(e.expr) + ")"; }
    std::string operator()(const stmt::If& i) const {
      // The first star opens the optional and the second reaches the statement it holds. Without
      // an else the text has two parts, not an empty third.
      return "If(" + sketch(i.cond) + ", " + sketch(*i.then_branch) +
             (i.else_branch ? ", " + sketch(**i.else_branch) : "") + ")";
    }
    std::string operator()(const stmt::For& f) const {
      // "-" marks an absent part so the positions stay fixed: a loop with an empty header and an
      // empty body gives "For(-, -, [], Empty)".
      return "For(" + (f.init ? sketch(**f.init) : "-") + ", " + (f.cond ? sketch(*f.cond) : "-") + ", [" +
             sketch_list(f.step) + "], " + sketch(*f.body) + ")";
    }
    std::string operator()(const stmt::While& w) const {
      return "While(" + sketch(w.cond) + ", " + sketch(*w.body) + ")";
    }
    std::string operator()(const stmt::DoWhile& d) const {
      return "DoWhile(" + sketch(*d.body) + ", " + sketch(d.cond) + ")";
    }
    std::string operator()(const stmt::Switch& s) const {
      return "Switch(" + sketch(s.subject) + ", " + sketch_list(s.cases) + ")";
    }
    std::string operator()(const stmt::Return& r) const {
      return r.value ? "Return(" + sketch(*r.value) + ")" : "Return";
    }
    std::string operator()(const stmt::Break&) const { return "Break"; }
    std::string operator()(const stmt::Continue&) const { return "Continue"; }
    std::string operator()(const stmt::Block& b) const { return "Block{" + sketch_list(b.stmts, "; ") + "}"; }
    // Only the fact of the skip is shown; span_text() with the program's skipped spans gives the
    // text that was passed over.
    std::string operator()(const stmt::Skipped&) const { return "Skipped"; }
    std::string operator()(const stmt::Empty&) const { return "Empty"; }
  };
  return std::visit(Visit{}, s.node);
}

}  // namespace velmar::mql5
