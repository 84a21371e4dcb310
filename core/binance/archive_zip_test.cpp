/*
 * Feeds hand-built ZIPs to unzip_single_csv and checks the bytes handed on, the size of the pieces
 * and the exact refusals. The unzip helper joins the pieces into one string, and most tests go
 * through it. Some archives are altered after they are built, either in the entry's data or in
 * what the directory lists, to reach the checks that a well-formed ZIP passes.
 */
#include "binance/archive_zip.hpp"

#include <gtest/gtest.h>

#include "zip_builder.hpp"

namespace velmar::binance {
namespace {

using fakes::build_zip;
using fakes::ZipEntry;

constexpr std::string_view kName = "BTCUSDT-1h-2024-01.csv";

// The entry's bytes as they are handed on, or the refusal.
support::Result<std::string> unzip(std::string_view zip, std::string_view name) {
  std::string csv;
  auto read = unzip_single_csv(zip, name, [&csv](std::string_view piece) { csv.append(piece); });
  if (!read) return std::unexpected(std::move(read).error());
  return csv;
}

std::string refusal(std::string_view reason) {
  return "binance_integrity: BTCUSDT-1h-2024-01.csv: " + std::string(reason) + ". Nothing was imported.";
}

TEST(UnzipSingleCsv, AnswersTheOneEntryStoredOrDeflated) {
  // The same content must come out whether the entry is stored as it is or deflated.
  for (bool stored : {false, true}) {
    auto csv = unzip(build_zip({{.name = std::string(kName), .content = "a,b\n1,2\n", .stored = stored}}), kName);
    ASSERT_TRUE(csv) << csv.error();
    EXPECT_EQ(*csv, "a,b\n1,2\n");
  }
  // An empty entry is valid: the first read returns 0, so no piece is handed on, and both the size
  // and the CRC-32 are 0 as listed.
  auto empty = unzip(build_zip({{.name = std::string(kName), .content = ""}}), kName);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, "");
}

TEST(UnzipSingleCsv, ReadsAnUnflaggedNameAsCodePage437) {
  // 0x80 is "Ç" in code page 437.
  const std::string zip = build_zip({{.name = "\x80-1h.csv", .content = "x", .cp437_name = true}});
  auto csv = unzip(zip, "\u00C7-1h.csv");
  ASSERT_TRUE(csv) << csv.error();
  EXPECT_EQ(*csv, "x");
  // The raw byte 0x80 does not match, because the name is compared after its conversion to UTF-8,
  // where "Ç" is the two bytes C3 87.
  EXPECT_FALSE(unzip(zip, "\x80-1h.csv"));
}

TEST(UnzipSingleCsv, RefusesWhatIsNotOneSoundEntryOfTheExpectedName) {
  const std::string name(kName);
  struct Case {
    std::string what;
    std::string zip;
    std::string error;
  };
  // The name must match byte for byte, so other capitals or a leading folder are refused. The
  // entry over 64 MiB is refused from its listed size, before any of it is unpacked. The damaged
  // entry is stored, so its text stands literally in the ZIP for the helper to find, and libzip
  // reports the damage while reading.
  const std::vector<Case> cases = {
      {"two entries", build_zip({{.name = name, .content = "x"}, {.name = "notes.txt", .content = "y"}}),
       refusal("expected one file in the archive, found 2")},
      {"no entry", build_zip({}), refusal("expected one file in the archive, found 0")},
      {"another name", build_zip({{.name = "data.csv", .content = "x"}}),
       refusal("unexpected file name or size inside the archive")},
      {"the name in another case", build_zip({{.name = "btcusdt-1h-2024-01.csv", .content = "x"}}),
       refusal("unexpected file name or size inside the archive")},
      {"in a folder", build_zip({{.name = "data/" + name, .content = "x"}}),
       refusal("unexpected file name or size inside the archive")},
      {"over 64 MiB", build_zip({{.name = name, .content = std::string(kMaxArchiveCsvBytes + 1, '\n')}}),
       refusal("unexpected file name or size inside the archive")},
      {"damaged", fakes::with_damaged_entry(build_zip({{.name = name, .content = "hello rows", .stored = true}}), "hello rows"),
       refusal("CRC error")},
      {"not a zip", "not a zip archive", refusal("Not a zip archive")},
  };
  for (const Case& c : cases) {
    auto csv = unzip(c.zip, kName);
    ASSERT_FALSE(csv) << c.what;
    EXPECT_EQ(csv.error().display(), c.error) << c.what;
  }
  // The limit itself is allowed: 67,108,864 bytes pass, while one more was refused above.
  auto exactly = unzip(build_zip({{.name = name, .content = std::string(kMaxArchiveCsvBytes, '\n')}}), kName);
  ASSERT_TRUE(exactly) << exactly.error();
  EXPECT_EQ(exactly->size(), kMaxArchiveCsvBytes);
}

TEST(UnzipSingleCsv, HandsTheEntryOnInPiecesOfAtMostOneMebibyte) {
  // The entry is 5 * 1,048,576 = 5,242,880 bytes. Five full reads leave one byte of the allowance,
  // and the read that asks for it finds the end, so there is no sixth piece.
  const std::string rows(5u << 20, '\n');
  std::vector<std::size_t> pieces;
  ASSERT_TRUE(unzip_single_csv(build_zip({{.name = std::string(kName), .content = rows}}), kName,
                               [&](std::string_view piece) { pieces.push_back(piece.size()); }));
  EXPECT_EQ(pieces, std::vector<std::size_t>(5, 1u << 20));
}

TEST(UnzipSingleCsv, TheBytesReadMustBeTheSizeAndCrcTheDirectoryLists) {
  const std::string name(kName);
  // The entry really holds 206 bytes, and the cases below change only what the directory says
  // about it.
  const std::string rows(206, '7');
  const std::string size_differs = refusal("the file inside the archive is not the size the archive lists");
  const std::string crc_differs = refusal("the file inside the archive does not match the CRC-32 the archive lists");
  struct Case {
    std::string what;
    std::string zip;
    std::string error;
  };
  // Listed as 300 bytes, the entry ends at 206 and falls short. With nothing compressed and a
  // listed size of 0 the sizes agree, so the CRC-32 alone must refuse it. The 80 MiB entry listed
  // as 100 bytes is cut off after 101, so a false listing cannot make the reader unpack it all.
  const std::vector<Case> cases = {
      {"listed as 5 bytes, 206 inflated", fakes::with_listed_entry(build_zip({{.name = name, .content = rows}}), {.size = 5}),
       size_differs},
      {"listed as more than it holds",
       fakes::with_listed_entry(build_zip({{.name = name, .content = rows}}), {.size = 300}), size_differs},
      {"nothing compressed, a CRC-32 of 0xdeadbeef",
       fakes::with_listed_entry(build_zip({{.name = name, .content = rows, .stored = true}}),
                                {.crc = 0xdeadbeef, .compressed_size = 0, .size = 0}),
       crc_differs},
      {"a bomb listed as 100 bytes",
       fakes::with_listed_entry(build_zip({{.name = name, .content = std::string(80u << 20, '\n')}}), {.size = 100}),
       size_differs},
  };
  // `what` names the failing case, since several of them expect the same refusal.
  for (const Case& c : cases) {
    auto csv = unzip(c.zip, kName);
    ASSERT_FALSE(csv) << c.what;
    EXPECT_EQ(csv.error().display(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace velmar::binance
