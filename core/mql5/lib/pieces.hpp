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
#include <unordered_map>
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
  SourcePositions positions_;
  std::vector<Piece> pieces_;                                 // in creation order
  std::unordered_multimap<std::size_t, std::size_t> by_key_;  // hash of (line, title, verdict, group) to index
};

}  // namespace velmar::mql5
