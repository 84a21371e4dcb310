#include "mql5/lib/pieces.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace velmar::mql5 {
namespace {

std::size_t key_hash(std::uint32_t line, std::string_view title, Verdict verdict, PieceGroup group) {
  const std::size_t kinds = (std::size_t{line} << 8) | (std::size_t{std::to_underlying(verdict)} << 4) |
                            std::size_t{std::to_underlying(group)};
  return std::hash<std::string_view>{}(title) ^ (std::hash<std::size_t>{}(kinds) * 0x9E3779B97F4A7C15ULL);
}

}  // namespace

PieceList::PieceList(std::string_view source) : positions_(source) {}

void PieceList::add_piece(Verdict verdict, PieceGroup group, std::uint64_t start, std::uint64_t end,
                          std::string_view title, std::string_view detail) {
  const std::uint64_t n = positions_.size();
  if (start > n || !positions_.on_boundary(start)) return;
  end = std::max(std::min(end, n), start);
  if (!positions_.on_boundary(end)) return;

  const SourcePosition from = positions_.at(start);
  const std::uint32_t to = positions_.at(end).utf16;
  const std::size_t hash = key_hash(from.line, title, verdict, group);
  for (auto [at, last] = by_key_.equal_range(hash); at != last; ++at) {
    Piece& piece = pieces_[at->second];
    if (piece.line != from.line || piece.verdict != verdict || piece.group != group || piece.title != title) continue;
    piece.start = std::min(piece.start, from.utf16);
    piece.end = std::max(piece.end, to);
    return;
  }
  by_key_.emplace(hash, pieces_.size());
  pieces_.push_back(Piece{verdict, group, std::string(title), std::string(detail), from.utf16, to, from.line});
}

void PieceList::add_left_out(std::uint64_t start, std::uint64_t end, std::string_view title, std::string_view detail) {
  add_piece(Verdict::unsupported, PieceGroup::structure, start, end, title, detail);
}

std::vector<Piece> PieceList::take_sorted() && {
  std::ranges::stable_sort(pieces_, [](const Piece& a, const Piece& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  by_key_.clear();
  return std::move(pieces_);
}

}  // namespace velmar::mql5
