/*
 * Collects findings as pieces placed in the source and folds repeats on one line into a single
 * piece. add_piece checks the span, converts it to UTF-16 and looks up its key in a hash index,
 * then widens the piece found or appends a new one. pieces_ and hashes_ run in parallel, and
 * slots_ points into both by index, so the three must change together. take_sorted moves the
 * pieces out and empties all three.
 */
#include "mql5/lib/pieces.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace velmar::mql5 {
namespace {

// Spreads every bit of `x` over the low bits the slot index is taken from.
constexpr std::uint64_t mixed(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::uint64_t key_hash(std::uint32_t line, std::string_view title, Verdict verdict, PieceGroup group) {
  const std::uint64_t kinds = (std::uint64_t{line} << 16) | (std::uint64_t{std::to_underlying(verdict)} << 8) |
                              std::uint64_t{std::to_underlying(group)};
  return mixed(std::hash<std::string_view>{}(title) ^ mixed(kinds));
}

}  // namespace

PieceList::PieceList(std::string_view source) : positions_(source) {}

std::size_t PieceList::slot_of(std::uint64_t hash, std::uint32_t line, std::string_view title, Verdict verdict,
                               PieceGroup group) const {
  // The mask works because the slot count is a power of two, 64 doubled as needed. The table must
  // be non-empty with a free slot, or the probe would run out of bounds or never end; add_piece
  // grows it first.
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t index = slots_[slot] - 1;
    const Piece& piece = pieces_[index];
    if (hashes_[index] == hash && piece.line == line && piece.verdict == verdict && piece.group == group &&
        piece.title == title)
      break;
  }
  return slot;
}

void PieceList::grow_slots() {
  slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
  const std::size_t mask = slots_.size() - 1;
  // The stored pieces have distinct keys, so each one just takes the next free slot, with no
  // comparison.
  for (std::size_t index = 0; index < pieces_.size(); ++index) {
    std::size_t slot = hashes_[index] & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(index + 1);
  }
}

void PieceList::add_piece(Verdict verdict, PieceGroup group, std::uint64_t start, std::uint64_t end,
                          std::string_view title, std::string_view detail) {
  const std::uint64_t n = positions_.size();
  if (start > n || !positions_.on_boundary(start)) return;
  end = std::max(std::min(end, n), start);
  if (!positions_.on_boundary(end)) return;

  const SourcePosition from = positions_.at(start);
  const std::uint32_t to = positions_.at(end).utf16;
  // At most half the slots are taken, so a probe ends soon.
  if ((pieces_.size() + 1) * 2 > slots_.size()) grow_slots();
  // The lookup has to come after any growth, which moves the slots. The 33rd piece, for example,
  // takes the table from 64 to 128, since 33 * 2 > 64.
  const std::uint64_t hash = key_hash(from.line, title, verdict, group);
  const std::size_t slot = slot_of(hash, from.line, title, verdict, group);
  if (slots_[slot] != 0) {
    // Only the span changes. The line is part of the key, so it is already equal, and the first
    // detail stays.
    Piece& piece = pieces_[slots_[slot] - 1];
    piece.start = std::min(piece.start, from.utf16);
    piece.end = std::max(piece.end, to);
    return;
  }
  slots_[slot] = static_cast<std::uint32_t>(pieces_.size() + 1);
  hashes_.push_back(hash);
  pieces_.push_back(Piece{verdict, group, std::string(title), std::string(detail), from.utf16, to, from.line});
}

void PieceList::add_left_out(std::uint64_t start, std::uint64_t end, std::string_view title, std::string_view detail) {
  add_piece(Verdict::unsupported, PieceGroup::structure, start, end, title, detail);
}

std::vector<Piece> PieceList::take_sorted() && {
  // Positions with the creation index make every key distinct: a plain sort is a stable one.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> order;
  order.reserve(pieces_.size());
  for (std::size_t i = 0; i < pieces_.size(); ++i)
    order.emplace_back(pieces_[i].start, pieces_[i].end, static_cast<std::uint32_t>(i));
  std::ranges::sort(order);
  std::vector<Piece> sorted;
  sorted.reserve(pieces_.size());
  // Each index occurs once in the order, so no piece is moved from twice.
  for (const auto& [start, end, index] : order) sorted.push_back(std::move(pieces_[index]));
  pieces_.clear();
  hashes_.clear();
  slots_.clear();
  return sorted;
}

}  // namespace velmar::mql5
