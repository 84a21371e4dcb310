// The top level of a file: enumerations, classes, inputs, typedefs, templates, variables and
// functions; and parse_program, which runs the preprocessor, the tokenizer and this parser.
#include "mql5/parser/program_parser.hpp"

#include <algorithm>

#include "mql5/lexer/preprocessor.hpp"
#include "mql5/lexer/tokenizer.hpp"
#include "mql5/parser/internal/mql5_parser.hpp"

namespace velmar::mql5 {

namespace {

// The #define values that read as one whole expression, parsed from the source text (the
// preprocessed text blanks their lines) without any type names.
std::vector<Mql5Define> define_values(std::string_view source, const std::vector<PreprocessorDefine>& defines) {
  std::vector<Mql5Define> values;
  for (const PreprocessorDefine& d : defines) {
    Mql5Parser parser(tokenize(source, d.value.start, d.value.end), {});
    Parsed e = parser.parse_comma_expression();
    if (e && parser.at_eof()) values.push_back(Mql5Define{d.name, std::move(e->expr)});
  }
  return values;
}

}  // namespace

void Mql5Parser::parse_top_level() {
  while (!at_eof()) {
    const std::size_t p = pos_;
    if (at_punct("}") || at_punct(";")) {
      advance();  // stray closers and empty declarations
    } else if (at_word("enum")) {
      parse_enum(p);
    } else if (at_word("class") || at_word("struct") || at_word("union") || at_word("interface")) {
      parse_class(p);
    } else if (at_word("input") || at_word("sinput")) {
      if (Word("group") == word_at(1)) skip_input_group(p);
      else if (!parse_declaration(nullptr, true)) recover(p);
    } else if (at_word("typedef")) {
      advance();
      recover(p);
    } else if (at_word("template")) {
      advance();
      if (at_punct("<")) skip_angle_brackets();
    } else if (!parse_declaration(nullptr, false)) {
      recover(p);
    }
  }
}

// An input group line is recorded as skipped: "input", "group", its title and a ";" if one follows.
// The line needs no ";", so the skip ends with the title and leaves the next declaration alone.
void Mql5Parser::skip_input_group(std::size_t p) {
  advance();
  advance();
  if (current().kind != TokenKind::Str) return recover(p);
  while (current().kind == TokenKind::Str) advance();
  (void)expect_punct(";");
  program_.skipped.push_back(ByteSpan{tokens_[p].span.start, last_end_});
}

void Mql5Parser::parse_enum(std::size_t p) {
  advance();
  if (current().kind == TokenKind::Ident) advance();
  if (expect_punct(":") && !expect_ident()) return recover(p);
  if (expect_punct(";")) return;
  if (!at_punct("{")) return recover(p);
  for (;;) {
    advance();  // over the "{" or the ","
    if (at_punct("}")) break;
    std::optional<std::string> name = expect_ident();
    if (!name) return recover(p);
    program_.enum_constants.push_back(*name);
    if (expect_punct("=")) {
      Parsed value = parse_conditional();
      if (!value) return recover(p);
      program_.defines.push_back(Mql5Define{std::move(*name), std::move(value->expr)});
    }
    if (at_punct(",")) continue;
    if (current().kind == TokenKind::Punct) break;
    return recover(p);
  }
  if (!expect_punct("}")) return recover(p);
  (void)expect_punct(";");
}

void Mql5Parser::parse_class(std::size_t p) {
  advance();
  std::optional<std::string> name = expect_ident();
  if (!name) return recover(p);
  if (at_punct(":")) {
    while (!at_punct(";") && !at_punct("{")) {
      if (at_eof()) return recover(p);
      advance();
    }
  }
  if (expect_punct(";")) return;  // a forward declaration
  if (!expect_punct("{")) return recover(p);
  program_.structs.try_emplace(*name);
  if (!parse_class_body(*name, p)) return;
  if (current().kind == TokenKind::Ident) {
    // class C { ... } c; declares a global of the class.
    Mql5Global g;
    g.decl.name = current().text;
    g.decl.type = *name;
    g.decl.span = current().span;
    program_.globals.push_back(std::move(g));
    advance();
  }
  (void)expect_punct(";");
}

// The members after "{" through the closing "}"; false when the file ends first (the class is then
// skipped from `p`, what was read of it stays recorded).
bool Mql5Parser::parse_class_body(const std::string& name, std::size_t p) {
  for (;;) {
    if ((at_word("public") || at_word("private") || at_word("protected")) && peek_token(1).is_punct(":")) {
      advance();
      advance();
    } else if (at_punct(";")) {
      advance();
    } else if (expect_punct("}")) {
      return true;
    } else if (at_eof()) {
      recover(p);
      return false;
    } else if (const std::size_t member = pos_; !parse_declaration(&name, false)) {
      (void)skip_to_recovery(member);
    }
  }
}

bool Mql5Parser::parse_declaration(const std::string* class_name, bool is_input) {
  const std::uint32_t start = start_offset();
  if (class_name != nullptr && expect_punct("~")) return parse_destructor();
  if (class_name == nullptr && current().kind == TokenKind::Ident && peek_token(1).is_punct("::")) {
    // Outside its class a constructor is C::C(...) and a destructor C::~C(...), without a return type.
    if (peek_token(2).is_punct("~")) {
      advance();
      advance();
      advance();
      return parse_destructor();
    }
    if (peek_token(2).is_ident(current().text) && peek_token(3).is_punct("(")) {
      std::string owner = current().text;
      advance();
      advance();
      std::string name = *expect_ident();
      return parse_function(std::move(name), "", std::move(owner), start);
    }
  }
  std::string type;
  if (class_name == nullptr || !at_ident(*class_name) || !peek_token(1).is_punct("(")) {
    std::optional<std::string> t = parse_type();
    if (!t) return false;
    type = std::move(*t);
  }
  while (at_punct("&") || at_punct("*")) advance();
  (void)expect_punct("~");
  const std::uint32_t name_start = start_offset();
  std::optional<std::string> name = expect_ident();
  if (!name) return false;
  std::optional<std::string> owner;
  if (class_name != nullptr) owner = *class_name;
  if (expect_punct("::")) {
    (void)expect_punct("~");
    owner = std::move(*name);
    name = expect_ident();
    if (!name) return false;
  }
  if (same_text(*name, "operator")) return false;  // operator overloads are not read
  if (at_punct("(")) return parse_function(std::move(*name), std::move(type), std::move(owner), start);

  std::optional<std::vector<Mql5VarDecl>> decls = parse_declarators(type, std::move(*name), name_start);
  if (!decls || !expect_punct(";")) return false;
  if (class_name != nullptr) {
    std::vector<Mql5Field>& fields = program_.structs[*class_name];
    for (const Mql5VarDecl& d : *decls) fields.push_back(Mql5Field{d.name, d.type});
  } else {
    for (Mql5VarDecl& d : *decls) program_.globals.push_back(Mql5Global{std::move(d), is_input});
  }
  return true;
}

// A destructor from its name on; it leaves nothing behind.
bool Mql5Parser::parse_destructor() {
  if (!expect_ident()) return false;
  skip_balanced();
  std::optional<std::vector<Mql5Stmt>> body;
  return parse_function_tail(body);
}

// The parameter list from its "(" and the tail; a function written with a body is recorded.
bool Mql5Parser::parse_function(std::string name, std::string return_type, std::optional<std::string> class_name,
                                std::uint32_t start) {
  advance();
  std::vector<Mql5Param> params;
  if (at_word("void") && peek_token(1).is_punct(")")) advance();
  while (!at_punct(")")) {
    if (at_eof()) return false;
    std::optional<Mql5Param> param = parse_param();
    if (!param) return false;
    params.push_back(std::move(*param));
    if (!expect_punct(",") && !at_punct(")")) return false;
  }
  advance();
  std::optional<std::vector<Mql5Stmt>> body;
  if (!parse_function_tail(body)) return false;
  if (body) {
    program_.functions.push_back(Mql5Function{std::move(name), std::move(return_type), std::move(params),
                                              std::move(*body), std::move(class_name),
                                              ByteSpan{start, end_from(start)}});
  }
  return true;
}

std::optional<Mql5Param> Mql5Parser::parse_param() {
  Mql5Param param;
  if (std::optional<std::string> type = parse_type()) param.type = std::move(*type);
  for (; at_punct("&") || at_punct("*"); advance()) param.by_ref = true;
  if (current().kind == TokenKind::Ident) param.name = *expect_ident();
  for (; at_punct("["); skip_balanced()) param.by_ref = true;
  if (expect_punct("=")) {
    Parsed value = parse_conditional();
    if (!value) return std::nullopt;
    param.default_value = std::move(value->expr);
  }
  return param;
}

bool Mql5Parser::parse_function_tail(std::optional<std::vector<Mql5Stmt>>& body) {
  while (at_word("const") || at_word("final") || at_word("override")) advance();
  if (at_punct(":")) {
    // A constructor's initializer list.
    while (!at_punct(";") && !at_punct("{")) {
      if (at_eof()) return false;
      if (at_punct("(")) skip_balanced();
      else advance();
    }
  }
  if (at_punct("=")) {
    while (!at_punct(";")) {
      if (at_eof()) return false;
      advance();
    }
  }
  if (expect_punct(";")) return true;
  if (!expect_punct("{")) return false;
  body = parse_block();
  return true;
}

Mql5Program parse_program(std::string_view source) {
  PreprocessedSource pre = preprocess(source);
  Mql5Parser parser(tokenize(pre.text, 0, pre.text.size()), {});
  parser.add_declared_type_names();
  parser.parse_top_level();
  Mql5Program program = std::move(parser).take_program();
  program.undecided = std::move(pre.undecided);
  // Enumerators written with "=" are named values too; both lists keep the file's order.
  std::vector<Mql5Define> enumerators = std::move(program.defines);
  std::vector<Mql5Define> defines = define_values(source, pre.defines);
  program.defines.clear();
  program.defines.reserve(enumerators.size() + defines.size());
  std::merge(std::make_move_iterator(enumerators.begin()), std::make_move_iterator(enumerators.end()),
             std::make_move_iterator(defines.begin()), std::make_move_iterator(defines.end()),
             std::back_inserter(program.defines),
             [](const Mql5Define& a, const Mql5Define& b) { return a.value.span.start < b.value.span.start; });
  return program;
}

}  // namespace velmar::mql5
