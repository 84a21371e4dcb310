// The parser's state and its token operations.
#include "mql5/parser/internal/mql5_parser.hpp"

#include <algorithm>

namespace velmar::mql5 {

Mql5Parser::Mql5Parser(std::vector<Mql5Token> tokens, TypeNames type_names)
    : tokens_(std::move(tokens)), type_names_(std::move(type_names)) {
  // current() and peek_token() index tokens_ without a check, and advance() stops only at Eof, so
  // a last token has to exist.
  if (tokens_.empty() || tokens_.back().kind != TokenKind::Eof) tokens_.emplace_back();  // always ends at Eof
}

void Mql5Parser::add_declared_type_names() {
  for (std::size_t row = 0; row < kTypeKeywordsEnd; ++row) type_names_.emplace(kWords[row]);
  // The bound i + 1 keeps the look ahead in range. The Eof token itself is never tested as a
  // declaring word.
  for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
    const std::uint8_t w = tokens_[i].word;
    const bool declares = Word("enum") == w || Word("class") == w || Word("struct") == w || Word("union") == w ||
                          Word("interface") == w;
    // An unnamed "enum {" has no identifier after it and adds nothing.
    if (declares && tokens_[i + 1].kind == TokenKind::Ident) type_names_.insert(tokens_[i + 1].text);
  }
}

std::optional<std::string> Mql5Parser::expect_ident() {
  if (current().kind != TokenKind::Ident) return std::nullopt;
  std::string text = current().text;
  advance();
  return text;
}

void Mql5Parser::skip_balanced() {
  Op open = "(";
  Op close = ")";
  if (at_punct("[")) open = "[", close = "]";
  else if (at_punct("{")) open = "{", close = "}";
  else if (!at_punct("(")) return;
  // The current token is an opening bracket by now, so the unsigned count is raised before it can
  // be lowered. "(a(b))" counts 1, 2, 1, 0.
  std::size_t open_count = 0;
  while (!at_eof()) {
    if (at_punct(open)) ++open_count;
    else if (at_punct(close)) --open_count;
    advance();
    if (open_count == 0) return;
  }
}

void Mql5Parser::skip_angle_brackets() {
  // Signed, because ">>" may close more than is open: "<int>>" goes from 1 to -1, and the loop
  // must end there too.
  std::int64_t open_count = 0;
  do {
    if (at_punct("<")) open_count += 1;
    else if (at_punct(">")) open_count -= 1;
    else if (at_punct(">>")) open_count -= 2;
    advance();
  } while (open_count > 0 && !at_eof());
}

}  // namespace velmar::mql5
