// The MQL5 reader over arbitrary bytes, on a thread with a 1 MiB stack: it never fails, the
// preprocessed text keeps every offset, and every span of the program lies inside the text. A
// parse that followed the input's nesting without a bound would run off that stack.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.hpp"
#include "mql5/lexer/preprocessor.hpp"
#include "mql5/parser/program_parser.hpp"

using namespace velmar;
using namespace velmar::mql5;

namespace {

// The entry point hands the input to one thread with 1048576 bytes of stack, which first compares
// the preprocessed text with the source byte by byte and then walks the parsed program through
// SpanCheck. That walk is mutual recursion: expr and stmt check a node's own span and visit its
// variant, and the children and parts overloads call back into them. It runs on the same small
// stack as the parse, so it too relies on the parser bounding the depth of the tree it returns.
constexpr std::size_t kStackBytes = 1 << 20;

struct SpanCheck {
  std::size_t size;

  // Offsets count bytes and an empty span passes, even at the very end: in a text of 5 bytes 5..5
  // holds and 4..6 fails.
  void span(ByteSpan s) const { fuzz::require(s.start <= s.end && s.end <= size, "a span inside the text"); }

  // A node is held to the text alone, not to its parent's span, so a child reaching outside its
  // parent still passes.
  void expr(const Mql5Expr& e) const {
    span(e.span);
    std::visit([this](const auto& node) { children(node); }, e.node);
  }
  void children(const expr::Member& m) const { expr(*m.object); }
  void children(const expr::Index& i) const {
    expr(*i.base);
    expr(*i.index);
  }
  void children(const expr::Call& c) const {
    expr(*c.callee);
    for (const Mql5Expr& a : c.args) expr(a);
  }
  void children(const expr::Unary& u) const { expr(*u.operand); }
  void children(const expr::IncDec& i) const { expr(*i.target); }
  void children(const expr::Binary& b) const {
    expr(*b.left);
    expr(*b.right);
  }
  void children(const expr::Conditional& c) const {
    expr(*c.cond);
    expr(*c.then_value);
    expr(*c.else_value);
  }
  void children(const expr::Assign& a) const {
    expr(*a.target);
    expr(*a.value);
  }
  void children(const expr::Cast& c) const { expr(*c.operand); }
  void children(const expr::List& l) const {
    for (const Mql5Expr& item : l.items) expr(item);
  }
  // Overload resolution takes this only for node kinds without an overload above. A new kind that
  // holds expressions would land here silently and leave them unchecked until it gets its own
  // overload.
  template <class Leaf>
  void children(const Leaf&) const {}

  void decl(const Mql5VarDecl& d) const {
    span(d.span);
    if (d.init) expr(*d.init);
  }

  void stmt(const Mql5Stmt& s) const {
    span(s.span);
    std::visit([this](const auto& node) { parts(node); }, s.node);
  }
  void stmts(const std::vector<Mql5Stmt>& list) const {
    for (const Mql5Stmt& s : list) stmt(s);
  }
  void parts(const stmt::Decl& d) const {
    for (const Mql5VarDecl& v : d.decls) decl(v);
  }
  void parts(const stmt::Expr& e) const { expr(e.expr); }
  void parts(const stmt::If& i) const {
    expr(i.cond);
    stmt(*i.then_branch);
    // The first star opens the optional branch, the second follows the pointer inside it.
    if (i.else_branch) stmt(**i.else_branch);
  }
  void parts(const stmt::For& f) const {
    if (f.init) stmt(**f.init);
    if (f.cond) expr(*f.cond);
    for (const Mql5Expr& e : f.step) expr(e);
    stmt(*f.body);
  }
  void parts(const stmt::While& w) const {
    expr(w.cond);
    stmt(*w.body);
  }
  void parts(const stmt::DoWhile& d) const {
    stmt(*d.body);
    expr(d.cond);
  }
  void parts(const stmt::Switch& s) const {
    expr(s.subject);
    for (const Mql5Case& c : s.cases) {
      if (c.label) expr(*c.label);
      stmts(c.body);
    }
  }
  void parts(const stmt::Return& r) const {
    if (r.value) expr(*r.value);
  }
  void parts(const stmt::Block& b) const { stmts(b.stmts); }
  template <class Leaf>
  void parts(const Leaf&) const {}
};

void check_preprocessed(std::string_view source) {
  const PreprocessedSource pre = preprocess(source);
  fuzz::require(pre.text.size() == source.size(), "the preprocessed text keeps the length");
  for (std::size_t i = 0; i < source.size(); ++i) {
    const bool line_break = source[i] == '\r' || source[i] == '\n';
    // A byte such as 'x' may come out as 'x' or a space, but '\n' only as '\n', so line numbers
    // agree in both texts. The length check above keeps the index in range.
    fuzz::require(line_break ? pre.text[i] == source[i] : pre.text[i] == source[i] || pre.text[i] == ' ',
                  "bytes kept or blanked, line breaks in place");
  }
  std::uint32_t last_end = 0;
  for (const ByteSpan& s : pre.undecided) {
    // Spans may touch but not overlap or be empty: after 0..3, 3..5 passes, while 2..5 and 3..3
    // fail.
    fuzz::require(last_end <= s.start && s.start < s.end && s.end <= source.size(), "undecided spans in order");
    last_end = s.end;
  }
}

void check_program(std::string_view source) {
  const Mql5Program p = parse_program(source);
  const SpanCheck check{source.size()};
  for (const ByteSpan& s : p.skipped) check.span(s);
  for (const ByteSpan& s : p.undecided) check.span(s);
  for (const Mql5Global& g : p.globals) check.decl(g.decl);
  for (const Mql5Define& d : p.defines) check.expr(d.value);
  for (const Mql5Function& f : p.functions) {
    check.span(f.span);
    for (const Mql5Param& a : f.params)
      if (a.default_value) check.expr(*a.default_value);
    check.stmts(f.body);
  }
}

// The argument points at a local of the entry point, which stays alive because the entry point
// joins this thread before it returns.
void* read_text(void* arg) {
  const std::string_view source = *static_cast<const std::string_view*>(arg);
  check_preprocessed(source);
  check_program(source);
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view source = fuzz::text_of(data, size);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackBytes);
  pthread_t thread;
  fuzz::require(pthread_create(&thread, &attr, read_text, &source) == 0, "the reading thread starts");
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return 0;
}
