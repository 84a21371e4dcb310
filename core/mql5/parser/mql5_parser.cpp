// The parser's state and its token operations.
#include "mql5/parser/internal/mql5_parser.hpp"

#include <algorithm>
#include <array>

namespace velmar::mql5 {

namespace {

constexpr std::array<std::string_view, 8> kTypeQualifiers = {"const",  "input",  "final",  "virtual",
                                                             "static", "extern", "export", "sinput"};

}  // namespace

bool is_type_keyword(std::string_view word) {
  return std::find(kTypeKeywords.begin(), kTypeKeywords.end(), word) != kTypeKeywords.end();
}

bool is_type_qualifier(const Mql5Token& t) {
  return t.kind == TokenKind::Ident &&
         std::find(kTypeQualifiers.begin(), kTypeQualifiers.end(), t.text) != kTypeQualifiers.end();
}

Mql5Parser::Mql5Parser(std::vector<Mql5Token> tokens, TypeNames type_names)
    : tokens_(std::move(tokens)), type_names_(std::move(type_names)) {
  if (tokens_.empty() || tokens_.back().kind != TokenKind::Eof) tokens_.emplace_back();  // always ends at Eof
}

const Mql5Token& Mql5Parser::peek_token(std::size_t n) const {
  return tokens_[std::min(pos_ + n, tokens_.size() - 1)];
}

void Mql5Parser::advance() {
  if (at_eof()) return;
  last_end_ = current().span.end;
  ++pos_;
}

bool Mql5Parser::expect_punct(std::string_view p) {
  if (!at_punct(p)) return false;
  advance();
  return true;
}

std::optional<std::string> Mql5Parser::expect_ident() {
  if (current().kind != TokenKind::Ident) return std::nullopt;
  std::string text = current().text;
  advance();
  return text;
}

void Mql5Parser::skip_balanced() {
  std::string_view open;
  std::string_view close;
  if (at_punct("(")) open = "(", close = ")";
  else if (at_punct("[")) open = "[", close = "]";
  else if (at_punct("{")) open = "{", close = "}";
  else return;
  std::size_t open_count = 0;
  while (!at_eof()) {
    if (at_punct(open)) ++open_count;
    else if (at_punct(close)) --open_count;
    advance();
    if (open_count == 0) return;
  }
}

void Mql5Parser::skip_angle_brackets() {
  std::int64_t open_count = 0;
  do {
    if (at_punct("<")) open_count += 1;
    else if (at_punct(">")) open_count -= 1;
    else if (at_punct(">>")) open_count -= 2;
    advance();
  } while (open_count > 0 && !at_eof());
}

}  // namespace velmar::mql5
