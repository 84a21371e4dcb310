#pragma once
// The error value of the whole core: a stable snake_case code and one sentence for the user.
//   Result<int> parse(std::string_view s);
//   if (!r) return std::unexpected(r.error().in_context("rsi"));
//   r.error().display();  // "shape: rsi: A numeric series is required."
#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace velmar::support {

struct CodedError {
  std::string code;
  std::string message;

  // Copies both texts.
  [[nodiscard]] static CodedError make(std::string_view code, std::string_view message) {
    return CodedError{std::string(code), std::string(message)};
  }
  // Takes over a message the caller already built.
  [[nodiscard]] static CodedError make_owned(std::string_view code, std::string message) {
    return CodedError{std::string(code), std::move(message)};
  }

  // The message becomes "context: message"; the code never changes.
  [[nodiscard]] CodedError in_context(std::string_view context) && {
    message.insert(0, ": ");
    message.insert(0, context);
    return std::move(*this);
  }
  [[nodiscard]] CodedError in_context(std::string_view context) const& {
    return CodedError(*this).in_context(context);
  }

  // "code: message", the text a command answers with.
  [[nodiscard]] std::string display() const { return code + ": " + message; }

  friend bool operator==(const CodedError&, const CodedError&) = default;
  friend std::ostream& operator<<(std::ostream& os, const CodedError& e) { return os << e.display(); }
};

template <class T>
using Result = std::expected<T, CodedError>;

// The failure branch of a Result, for `return fail(...)`.
[[nodiscard]] inline std::unexpected<CodedError> fail(std::string_view code, std::string_view message) {
  return std::unexpected(CodedError::make(code, message));
}
[[nodiscard]] inline std::unexpected<CodedError> fail(CodedError error) { return std::unexpected(std::move(error)); }

}  // namespace velmar::support

// Evaluates a Result expression; on failure returns its error from the enclosing function,
// otherwise moves the value into `var`.
#define VELMAR_TRY_CONCAT_INNER(a, b) a##b
#define VELMAR_TRY_CONCAT(a, b) VELMAR_TRY_CONCAT_INNER(a, b)
#define VELMAR_TRY(var, expr)                                            \
  auto VELMAR_TRY_CONCAT(velmar_try_, __LINE__) = (expr);                \
  if (!VELMAR_TRY_CONCAT(velmar_try_, __LINE__))                         \
    return std::unexpected(std::move(VELMAR_TRY_CONCAT(velmar_try_, __LINE__)).error()); \
  var = std::move(*VELMAR_TRY_CONCAT(velmar_try_, __LINE__))
// Like VELMAR_TRY for a Result<void>.
#define VELMAR_CHECK(expr)                                               \
  do {                                                                   \
    auto velmar_check_result = (expr);                                   \
    if (!velmar_check_result) return std::unexpected(std::move(velmar_check_result).error()); \
  } while (0)
