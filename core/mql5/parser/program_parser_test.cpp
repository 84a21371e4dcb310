/*
 * Runs short MQL5 sources through parse_program and compares the resulting tree with expected
 * text. The helpers flatten globals, named values, functions and skipped spans into string
 * vectors, so one comparison checks content, number and order together. Spans are cut from the
 * source string given to the parser, which also checks that the offsets refer to that text and not
 * to its preprocessed form. The tests move from plain declarations through classes and type names
 * to recovery, copying and undecided conditions.
 */
#include "mql5/parser/program_parser.hpp"

#include <gtest/gtest.h>

#include <string>

#include "mql5/parser/internal/tree_sketch.hpp"

namespace velmar::mql5 {
namespace {

// Texts come in the order the skips were recorded, which is when each recovery ended. Every span
// must index `source`, so pass the same string that was parsed.
std::vector<std::string> skipped_texts(std::string_view source, const Mql5Program& p) {
  std::vector<std::string> texts;
  for (const ByteSpan& s : p.skipped) texts.emplace_back(span_text(source, s));
  return texts;
}

// "name: type = init" per global, inputs marked "input".
std::vector<std::string> global_texts(const Mql5Program& p) {
  std::vector<std::string> texts;
  for (const Mql5Global& g : p.globals) texts.push_back((g.is_input ? "input " : "") + sketch(g.decl));
  return texts;
}

// "name = value" per named value.
std::vector<std::string> named_values(const Mql5Program& p) {
  std::vector<std::string> texts;
  for (const Mql5Define& d : p.defines) texts.push_back(d.name + " = " + sketch(d.value));
  return texts;
}

// "Class::name(params) -> type" per function.
std::vector<std::string> function_texts(const Mql5Program& p) {
  std::vector<std::string> texts;
  for (const Mql5Function& f : p.functions) {
    std::string params;
    for (const Mql5Param& a : f.params) {
      // The "&" stands for by_ref, which parse_param sets for "&", "*" and "[]" alike, so `CFoo
      // *p` prints as "CFoo& p". A parameter without a name prints its type alone.
      params += (params.empty() ? "" : ", ") + a.type + (a.by_ref ? "&" : "") + (a.name.empty() ? "" : " " + a.name) +
                (a.default_value ? " = " + sketch(*a.default_value) : "");
    }
    // A constructor has an empty return type, so its text ends in "-> " with the trailing space,
    // and expected strings must keep that space.
    texts.push_back((f.class_name ? *f.class_name + "::" : "") + f.name + "(" + params + ") -> " + f.return_type);
  }
  return texts;
}

// The last source, ";;}}", takes the stray-closer branch of parse_top_level, which steps over each
// token without recording a skip.
TEST(Program, AnEmptyFileHasNothing) {
  for (const std::string source : {"", "\n\n", "// only a comment\n", "#property strict\n", ";;}}"}) {
    const Mql5Program p = parse_program(source);
    EXPECT_TRUE(p.globals.empty() && p.defines.empty() && p.enum_constants.empty() && p.functions.empty() &&
                p.skipped.empty() && p.undecided.empty() && p.structs.empty())
        << source;
  }
}

// Covers the three shapes of a group line: closed by ";", with two adjacent title strings and no
// ";", and without a title, which falls back to ordinary recovery. `extern`, `const` and `static`
// leave no mark on the type, and only `input` and `sinput` set is_input.
TEST(Program, InputsAndGlobals) {
  const std::string source =
      "input int Period = 14;\n"
      "sinput double Lots = 0.1;\n"
      "input group \"Risk\";\n"
      "input group \"Exit\" \"rules\"\n"
      "input int Stop = 40;\n"
      "input group;\n"
      "extern int X = 1;\n"
      "const double K = 2.5;\n"
      "double a = 1, b[10], c;\n"
      "static int counter;\n"
      "input ENUM_TIMEFRAMES Frame = PERIOD_H1;\n";
  const Mql5Program p = parse_program(source);
  EXPECT_EQ(global_texts(p),
            (std::vector<std::string>{"input Period: int = 14", "input Lots: double = 0.1", "input Stop: int = 40", "X: int = 1",
                                      "K: double = 2.5", "a: double = 1", "b: double[]", "c: double",
                                      "counter: int", "input Frame: ENUM_TIMEFRAMES = PERIOD_H1"}));
  // A group line needs no ";": its skip ends with the title and leaves the next input alone.
  EXPECT_EQ(skipped_texts(source, p), (std::vector<std::string>{"input group \"Risk\";", "input group \"Exit\" \"rules\"",
                                                               "input group;"}));
  // Counting from Period at 0, index 5 is `a` and index 6 is `b`. A declarator's span runs from
  // its name through its brackets or initializer, without the shared type or the comma.
  EXPECT_EQ(span_text(source, p.globals[6].decl.span), "b[10]");
  EXPECT_EQ(span_text(source, p.globals[5].decl.span), "a = 1");
}

// The prototype `f` is parsed but leaves no entry, because parse_function records a function only
// when its tail had a body. For `Max`, the template header is stepped over first and the rest is
// read as an ordinary function whose types are named T.
TEST(Program, FunctionsAndPrototypes) {
  const std::string source =
      "int OnInit() { return INIT_SUCCEEDED; }\n"
      "double f(int a, double &b[], int s = 1);\n"
      "void g(void) {}\n"
      "void h(const int &a[], int b = 2, CFoo *p, string) {}\n"
      "static bool Ready() const { return true; }\n"
      "template<typename T> T Max(T a, T b) { return a > b ? a : b; }\n"
      "void C::Run() { }\n";
  const Mql5Program p = parse_program(source);
  EXPECT_EQ(function_texts(p), (std::vector<std::string>{"OnInit() -> int", "g() -> void",
                                                          "h(int& a, int b = 2, CFoo& p, string) -> void",
                                                          "Ready() -> bool", "Max(T a, T b) -> T", "C::Run() -> void"}));
  EXPECT_EQ(sketch_list(p.functions[0].body), "Return(INIT_SUCCEEDED)");
  EXPECT_EQ(sketch_list(p.functions[4].body), "Return(Conditional(Binary(>, a, b), a, b))");
  // The span starts at `static` because parse_declaration takes its start offset before parse_type
  // consumes the qualifiers.
  EXPECT_EQ(span_text(source, p.functions[3].span), "static bool Ready() const { return true; }");
  EXPECT_TRUE(p.skipped.empty());
}

// `class Later;` returns before a struct entry is made, which leaves C, Empty and IRule. Fields
// keep the element type only, so `w[4]` is listed as double. The destructor, the pure virtual `V`
// and the prototypes leave nothing, while the operator is rejected by parse_declaration and ends
// up among the skipped texts.
TEST(Program, ClassMembersMethodsAndAVariableAfterTheBody) {
  const std::string source =
      "class C : public B {\n"
      " public:\n"
      "  int n;\n"
      "  double w[4], v;\n"
      "  C() : n(0), v(1) { n = 0; }\n"
      "  ~C() { }\n"
      "  void Run() { }\n"
      "  virtual void V() = 0;\n"
      "  int operator+(int x);\n"
      "  bool Check() const;\n"
      " private:\n"
      "  static int s_count;\n"
      "} c;\n"
      "int C::Count() { return s_count; }\n"
      "struct Empty {};\n"
      "interface IRule { bool Holds(); };\n"
      "class Later;\n";
  const Mql5Program p = parse_program(source);
  ASSERT_EQ(p.structs.size(), 3u);
  std::vector<std::string> fields;
  for (const Mql5Field& f : p.structs.at("C")) fields.push_back(f.name + ": " + f.type);
  EXPECT_EQ(fields, (std::vector<std::string>{"n: int", "w: double", "v: double", "s_count: int"}));
  EXPECT_TRUE(p.structs.at("Empty").empty());
  EXPECT_TRUE(p.structs.at("IRule").empty());
  EXPECT_EQ(function_texts(p), (std::vector<std::string>{"C::C() -> ", "C::Run() -> void", "C::Count() -> int"}));
  EXPECT_EQ(sketch_list(p.functions[0].body), "Expr(Assign(n, 0))");
  EXPECT_EQ(global_texts(p), (std::vector<std::string>{"c: C"}));
  EXPECT_EQ(span_text(source, p.globals[0].decl.span), "c");
  EXPECT_EQ(skipped_texts(source, p), (std::vector<std::string>{"int operator+(int x);"}));
}

// These definitions have no return type, so parse_declaration must recognize them by looking ahead
// for a repeated class name or a "~" after "::". Otherwise the class name would be taken for a
// type. The constructor's span includes its initializer list, although the list itself is not
// kept.
TEST(Program, ConstructorsAndDestructorsDefinedOutsideTheirClass) {
  const std::string source =
      "class CSignal { public: CSignal(void); ~CSignal(void); int m_period; };\n"
      "CSignal::CSignal(void) : m_period(14) { Reset(); }\n"
      "CSignal::~CSignal(void) { Release(); }\n"
      "CSignal::CSignal(int period) { m_period = period; }\n"
      "void CSignal::Reset() { }\n";
  const Mql5Program p = parse_program(source);
  EXPECT_EQ(function_texts(p), (std::vector<std::string>{"CSignal::CSignal() -> ", "CSignal::CSignal(int period) -> ",
                                                          "CSignal::Reset() -> void"}));
  EXPECT_EQ(sketch_list(p.functions[0].body), "Expr(Call(Reset, []))");
  EXPECT_EQ(span_text(source, p.functions[0].span), "CSignal::CSignal(void) : m_period(14) { Reset(); }");
  EXPECT_TRUE(p.skipped.empty());
}

// At the end of the file parse_block returns what it has, so `Run` is recorded before
// parse_class_body finds the class unclosed. The class then appears twice in the result: as a
// skipped span from its keyword, and through its field and method.
TEST(Program, AClassThatRunsToTheEndIsSkippedFromItsKeyword) {
  const std::string source = "int before;\nclass Open {\n  int kept;\n  void Run() { x = 1;\n";
  const Mql5Program p = parse_program(source);
  EXPECT_EQ(skipped_texts(source, p),
            (std::vector<std::string>{"class Open {\n  int kept;\n  void Run() { x = 1;"}));
  ASSERT_EQ(p.structs.count("Open"), 1u);
  ASSERT_EQ(p.structs.at("Open").size(), 1u);
  EXPECT_EQ(function_texts(p), (std::vector<std::string>{"Open::Run() -> void"}));
}

// Mode and CArrayObj are declared after their first use, which works because parse_program
// collects type names before it parses. One unreadable cast, `(Unknown)y`, costs the whole
// declaration of `d`. The skipped struct ends at its "}", and the ";" after it is read as an empty
// statement.
TEST(Program, TypeNamesComeFromTheWholeFile) {
  const std::string source =
      "Utils::Counter k;\n"
      "CArrayObj<CFoo> v;\n"
      "CList<CFoo> w;\n"
      "void f() { double d = (Mode)m + (CFoo)x + (Unknown)y; }\n"
      "enum Mode { A, B = 5, C, };\n"
      "class CArrayObj { };\n"
      "void g() { struct CFoo { }; }\n";
  const Mql5Program p = parse_program(source);
  EXPECT_EQ(global_texts(p), (std::vector<std::string>{"k: Counter", "v: CArrayObj"}));
  EXPECT_EQ(skipped_texts(source, p),
            (std::vector<std::string>{"CList<CFoo> w;", "double d = (Mode)m + (CFoo)x + (Unknown)y;",
                                      "struct CFoo { }"}));
  EXPECT_EQ(p.enum_constants, (std::vector<std::string>{"A", "B", "C"}));
}

// Enumerators are recorded as they are read, so X and P remain although their enumerations fail.
// Recovery inside the braces stops before "}", which is why the first two skipped texts lack it.
// Base fails before its "{", so the braces are skipped as a unit and R is never recorded. Values
// stay expression trees: SECOND is FIRST + 1, not 5.
TEST(Program, Enumerations) {
  const std::string source =
      "enum Mode : int { A };\n"
      "enum { FIRST = 1 << 2, SECOND = FIRST + 1 };\n"
      "enum Fwd;\n"
      "enum Bad { X Y };\n"
      "enum Worse { P = , Q };\n"
      "enum Base : { R };\n";
  const Mql5Program p = parse_program(source);
  EXPECT_EQ(p.enum_constants, (std::vector<std::string>{"A", "FIRST", "SECOND", "X", "P"}));
  EXPECT_EQ(named_values(p), (std::vector<std::string>{"FIRST = Binary(<<, 1, 2)", "SECOND = Binary(+, FIRST, 1)"}));
  EXPECT_EQ(skipped_texts(source, p),
            (std::vector<std::string>{"enum Bad { X Y", "enum Worse { P = , Q", "enum Base : { R }"}));
}

// Both LEVEL entries stay, because repeated names are not merged. TWO_THINGS is dropped since `b`
// is left over after `a` has been read. The two strings of NAME join into one, with the comment
// between them ignored.
TEST(Program, DefineValuesAndEnumeratorsInFileOrder) {
  const std::string source =
      "#define LEVEL 30\n"
      "enum Side { BUY_SIDE = 1, SELL_SIDE = -1 };\n"
      "#define PAIR 1, 2\n"
      "#define BAD (int)x\n"
      "#define NAME \"EA\" /* shown */ \"1\" // note\n"
      "#define SQR(x) ((x)*(x))\n"
      "#define FLAG\n"
      "#define TWO_THINGS a b\n"
      "#define LEVEL 70\n"
      "int x = LEVEL;\n";
  const Mql5Program p = parse_program(source);
  EXPECT_EQ(named_values(p), (std::vector<std::string>{"LEVEL = 30", "BUY_SIDE = 1", "SELL_SIDE = Unary(-, 1)",
                                             "PAIR = List[1, 2]", "NAME = \"EA1\"", "LEVEL = 70"}));
  // Entry 3 is PAIR, after LEVEL and the two enumerators. Its span must point into the original
  // source, since parse_program orders the merged list by these offsets.
  EXPECT_EQ(span_text(source, p.defines[3].value.span), "1, 2");
  EXPECT_TRUE(p.skipped.empty());
  EXPECT_EQ(global_texts(p), (std::vector<std::string>{"x: int = LEVEL"}));
}

// Each broken line must cost only itself. For `void f( { }` the parameter list fails at "{", and
// recovery takes the balanced braces and stops, so `int after;` is still read. The imported
// prototypes have no body and therefore add no functions.
TEST(Program, TopLevelRecovery) {
  const std::string source =
      "typedef int (*Fn)(int);\n"
      "x = 5;\n"
      "int ok = 1;\n"
      "void f( { }\n"
      "int after;\n"
      "#import \"user32.dll\"\n"
      "int MessageBoxW(int h, string text, string caption, int flags);\n"
      "#import\n"
      "int MessageBoxW2(int h, string text, string caption, int flags);\n"
      "@@@ int last;\n";
  const Mql5Program p = parse_program(source);
  EXPECT_EQ(skipped_texts(source, p),
            (std::vector<std::string>{"typedef int (*Fn)(int);", "x = 5;", "void f( { }"}));
  EXPECT_EQ(global_texts(p), (std::vector<std::string>{"ok: int = 1", "after: int", "last: int"}));
  EXPECT_TRUE(p.functions.empty());
}

TEST(Program, ACopyOwnsATreeOfItsOwn) {
  Mql5Program copy;
  {
    // The original is const, so the assignment has to copy, and it is destroyed at the closing
    // brace. A copy that only borrowed its nested nodes would be left with dangling ones when it
    // is sketched below.
    const Mql5Program original = parse_program("void f() { if (a) x = b[1] + g(c, d); else { y = -z; } }");
    copy = original;
  }
  ASSERT_EQ(copy.functions.size(), 1u);
  EXPECT_EQ(sketch_list(copy.functions[0].body),
            "If(a, Expr(Assign(x, Binary(+, Index(b, 1), Call(g, [c, d])))), Block{Expr(Assign(y, Unary(-, z)))})");
}

// The first condition cannot be decided, so `int a;` is reported as undecided and not parsed. The
// second is decided: `b` is parsed, and the rejected `c` is dropped without being listed.
TEST(Program, UndecidedSpansComeFromThePreprocessor) {
  const std::string source = "#if __MQL5__\nint a;\n#endif\n#ifdef __MQL5__\nint b;\n#else\nint c;\n#endif\n";
  const Mql5Program p = parse_program(source);
  ASSERT_EQ(p.undecided.size(), 1u);
  EXPECT_EQ(span_text(source, p.undecided[0]), "int a;");
  EXPECT_EQ(global_texts(p), (std::vector<std::string>{"b: int"}));
}

}  // namespace
}  // namespace velmar::mql5
