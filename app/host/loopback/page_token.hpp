#pragma once
// The loopback host's secret: 32 random bytes as hex, compared in constant time.
#include <string>
#include <string_view>

namespace velmar::app {

class PageToken {
 public:
  // Fresh random bytes from the system's generator.
  [[nodiscard]] static PageToken generate();

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] bool matches(std::string_view candidate) const;

 private:
  explicit PageToken(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace velmar::app
