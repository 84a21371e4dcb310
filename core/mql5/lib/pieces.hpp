#pragma once
// The findings of one translation as pieces of the source: each byte span placed as UTF-16
// positions and a line, spans that cut a character dropped, and a repeat of a finding on the same
// line (same title, verdict and group) folded into the first one's span.
//   PieceList pieces(source);
//   pieces.add_piece(Verdict::unsupported, PieceGroup::structure, 10, 24, "Opens a sell", detail);
//   std::vector<Piece> sorted = std::move(pieces).take_sorted();
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mql5/lib/source_positions.hpp"
#include "mql5/lib/translation.hpp"

namespace velmar::mql5 {

class PieceList {
 public:
  // The source as the page sent it; it must outlive the list.
  explicit PieceList(std::string_view source);

  // Adds the finding over bytes [start, end), or widens the equal piece of its line. A start past
  // the source or inside a character, or an end (cut to the source, raised to the start) inside
  // a character, drops it.
  void add_piece(Verdict verdict, PieceGroup group, std::uint64_t start, std::uint64_t end, std::string_view title,
                 std::string_view detail);
  // A call the translation leaves out: unsupported, structure.
  void add_left_out(std::uint64_t start, std::uint64_t end, std::string_view title, std::string_view detail);

  [[nodiscard]] const SourcePositions& positions() const { return positions_; }
  // The pieces by start, then end; equal spans keep the order in which they were added.
  [[nodiscard]] std::vector<Piece> take_sorted() &&;

 private:
  // The piece of that key, or the empty slot where it goes.
  [[nodiscard]] std::size_t slot_of(std::uint64_t hash, std::uint32_t line, std::string_view title, Verdict verdict,
                                    PieceGroup group) const;
  void grow_slots();

  SourcePositions positions_;
  std::vector<Piece> pieces_;          // in creation order
  std::vector<std::uint64_t> hashes_;  // of each piece's (line, title, verdict, group)
  // An open-addressing index of the pieces by that hash: 1 + the piece's index, 0 for a free slot.
  std::vector<std::uint32_t> slots_;
};

}  // namespace velmar::mql5
