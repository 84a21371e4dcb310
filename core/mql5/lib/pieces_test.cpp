#include "mql5/lib/pieces.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/text.hpp"

namespace velmar::mql5 {
namespace {

using enum Verdict;
using enum PieceGroup;

// "a", an emoji of four bytes (two UTF-16 units), "b", then CR LF, "c", a lone CR and "d":
// bytes a 0, emoji 1-4, b 5, CR 6, LF 7, c 8, CR 9, d 10; 11 bytes, 10 units.
const std::string kSource = "a\xF0\x9F\x98\x80" "b\r\nc\rd";

struct Placement {
  std::uint64_t start;
  std::uint64_t end;
  std::uint32_t utf16_start;
  std::uint32_t utf16_end;
  std::uint32_t line;
};

TEST(PieceList, PlacesByteSpansAsUtf16PositionsAndLines) {
  const std::vector<Placement> cases = {
      {0, 1, 0, 1, 1},      // the first letter
      {1, 5, 1, 3, 1},      // the emoji counts two units
      {5, 6, 3, 4, 1},      // the letter after it
      {8, 9, 6, 7, 2},      // after CR LF: line 2
      {10, 11, 8, 9, 2},    // after a lone CR: still line 2
      {11, 11, 9, 9, 2},    // a span at the very end is kept
      {10, 500, 8, 9, 2},   // an end past the source is cut to it
      {5, 2, 3, 3, 1},      // an end before the start becomes the start
  };
  for (const Placement& c : cases) {
    PieceList pieces(kSource);
    pieces.add_piece(exact, entry, c.start, c.end, "t", "d");
    const std::vector<Piece> out = std::move(pieces).take_sorted();
    ASSERT_EQ(out.size(), 1u) << c.start << ".." << c.end;
    EXPECT_EQ(out[0].start, c.utf16_start) << c.start << ".." << c.end;
    EXPECT_EQ(out[0].end, c.utf16_end) << c.start << ".." << c.end;
    EXPECT_EQ(out[0].line, c.line) << c.start << ".." << c.end;
  }
}

TEST(PieceList, DropsSpansItCannotPlace) {
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {
      {12, 12},  // starts past the source
      {2, 5},    // starts inside the emoji
      {0, 3},    // ends inside the emoji
      {4, 4},    // an empty span inside the emoji
  };
  for (const auto& [start, end] : cases) {
    PieceList pieces(kSource);
    pieces.add_piece(unsupported, structure, start, end, "t", "d");
    EXPECT_TRUE(std::move(pieces).take_sorted().empty()) << start << ".." << end;
  }
}

TEST(PieceList, FoldsAnEqualFindingOnOneLineIntoTheFirst) {
  const std::string source = "Sell(); x; Sell();\nSell();\n";
  PieceList pieces(source);
  pieces.add_piece(unsupported, structure, 11, 17, "Opens a sell", "first detail");
  pieces.add_piece(unsupported, structure, 0, 6, "Opens a sell", "second detail");  // same line: widens the first
  pieces.add_piece(unsupported, structure, 19, 25, "Opens a sell", "third");         // another line
  pieces.add_piece(different, structure, 0, 6, "Opens a sell", "other verdict");
  pieces.add_piece(unsupported, risk, 0, 6, "Opens a sell", "other group");
  pieces.add_piece(unsupported, structure, 0, 6, "Opens a Sell", "other title");
  const std::vector<Piece> out = std::move(pieces).take_sorted();
  ASSERT_EQ(out.size(), 5u);
  // The widened piece covers both calls and keeps its first detail; the rest stay apart.
  EXPECT_EQ(out[0].detail, "other verdict");
  EXPECT_EQ(out[1].detail, "other group");
  EXPECT_EQ(out[2].detail, "other title");
  EXPECT_EQ(out[3], (Piece{unsupported, structure, "Opens a sell", "first detail", 0, 17, 1}));
  EXPECT_EQ(out[4], (Piece{unsupported, structure, "Opens a sell", "third", 19, 25, 2}));
}

// Enough findings to outgrow the index several times: every repeat still finds its first piece.
TEST(PieceList, FoldsRepeatsAmongThousandsOfPieces) {
  std::string source;
  for (int line = 0; line < 300; ++line) source += "0123456789\n";
  PieceList pieces(source);
  for (int round = 0; round < 2; ++round)
    for (std::uint64_t line = 0; line < 300; ++line)
      for (std::uint64_t title = 0; title < 10; ++title)
        pieces.add_piece(exact, entry, line * 11 + title, line * 11 + title + 1 + round, std::to_string(title), "");
  const std::vector<Piece> out = std::move(pieces).take_sorted();
  ASSERT_EQ(out.size(), 3000u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto start = static_cast<std::uint32_t>(i / 10 * 11 + i % 10);
    const auto line = static_cast<std::uint32_t>(i / 10 + 1);
    ASSERT_EQ(out[i], (Piece{exact, entry, std::to_string(i % 10), "", start, start + 2, line})) << i;
  }
}

TEST(PieceList, SortsByStartThenEndKeepingTheOrderOfEqualSpans) {
  const std::string source(40, 'x');
  PieceList pieces(source);
  pieces.add_piece(exact, entry, 5, 9, "a", "");
  pieces.add_piece(exact, entry, 5, 7, "b", "");  // same start, smaller end: moves ahead
  pieces.add_piece(exact, entry, 5, 9, "c", "");  // equal span: stays after a
  pieces.add_piece(exact, entry, 0, 30, "d", "");
  pieces.add_left_out(5, 9, "e", "");
  std::vector<std::string> titles;
  for (const Piece& p : std::move(pieces).take_sorted()) titles.push_back(p.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"d", "b", "a", "c", "e"}));
}

// Every offset of a text mixing one- to four-byte characters and line breaks, beyond one block
// of the index, placed as a count from the beginning would place it.
TEST(SourcePositions, AgreesWithCountingFromTheBeginning) {
  std::string source;
  for (int i = 0; i < 40; ++i) source += "a\xC3\xA9\n\xE2\x82\xAC\xF0\x9F\x98\x80\r";
  const SourcePositions positions(source);
  for (std::size_t byte = 0; byte <= source.size(); ++byte) {
    if (!positions.on_boundary(byte)) continue;
    const std::string_view before = std::string_view(source).substr(0, byte);
    const SourcePosition expected{static_cast<std::uint32_t>(support::count_utf16_units(before)),
                                  static_cast<std::uint32_t>(1 + std::ranges::count(before, '\n'))};
    ASSERT_EQ(positions.at(byte), expected) << byte;
  }
}

}  // namespace
}  // namespace velmar::mql5
