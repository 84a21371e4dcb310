/*
 * Turns byte offsets in UTF-8 text into UTF-16 positions and line numbers. The constructor saves
 * the position at every 64th byte, so at() starts from the nearest saved one and counts at most 63
 * bytes.
 */
#include "mql5/lib/source_positions.hpp"

#include <cassert>

namespace velmar::mql5 {
namespace {

constexpr std::size_t block_size = 64;

constexpr bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Advances `at` over the bytes of `text`.
void count(std::string_view text, SourcePosition& at) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A character counts at its first byte; one of four bytes starts at 0xF0 or above and adds a
    // second unit.
    at.utf16 += (is_continuation(byte) ? 0 : 1) + (byte >= 0xF0 ? 1 : 0);
    at.line += byte == '\n' ? 1 : 0;
  }
}

}  // namespace

SourcePositions::SourcePositions(std::string_view source) : source_(source) {
  blocks_.reserve(source.size() / block_size + 1);
  SourcePosition at;
  // The <= gives a source of exactly 64 bytes a second block, which at(64) reads.
  for (std::size_t start = 0; start <= source.size(); start += block_size) {
    blocks_.push_back(at);
    count(source.substr(start, block_size), at);
  }
}

bool SourcePositions::on_boundary(std::size_t byte) const {
  return byte == 0 || byte >= source_.size() || !is_continuation(static_cast<unsigned char>(source_[byte]));
}

SourcePosition SourcePositions::at(std::size_t byte) const {
  assert(byte <= source_.size());
  const std::size_t block = byte / block_size;
  SourcePosition position = blocks_[block];
  count(source_.substr(block * block_size, byte - block * block_size), position);
  return position;
}

}  // namespace velmar::mql5
