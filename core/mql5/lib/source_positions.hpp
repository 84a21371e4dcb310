#pragma once
// Byte offsets of a UTF-8 source turned into the page's positions: UTF-16 code units from the
// start and the line (1 plus the line feeds before). A prefix index of every 64th byte keeps each
// look-up to a short scan, whatever the length of the source.
//   SourcePositions positions("a\xF0\x9F\x98\x80" "b");
//   positions.at(5);  // {3, 1}: "a" counts 1, the emoji 2
//   positions.on_boundary(2);  // false: inside the emoji
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmar::mql5 {

struct SourcePosition {
  std::uint32_t utf16 = 0;
  std::uint32_t line = 1;

  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

class SourcePositions {
 public:
  // The source must outlive this index; positions are counted in 32 bits.
  explicit SourcePositions(std::string_view source);

  [[nodiscard]] std::size_t size() const { return source_.size(); }
  // False for an offset inside a multi-byte character: a continuation byte strictly inside the text.
  [[nodiscard]] bool on_boundary(std::size_t byte) const;
  // The position of a byte offset, at most size(). Every byte that is not a continuation byte
  // counts one unit and a lead byte of four counts two, so well-formed text counts as UTF-16 does.
  [[nodiscard]] SourcePosition at(std::size_t byte) const;

 private:
  std::string_view source_;
  std::vector<SourcePosition> blocks_;  // the position of byte k * block_size
};

}  // namespace velmar::mql5
