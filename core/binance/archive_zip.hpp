#pragma once
// The one CSV file inside an archive: opened from memory, one entry of the expected name (UTF-8,
// or code page 437 when the entry is not flagged as UTF-8), at most 64 MiB, handed on a piece at a
// time as it is unpacked (the whole text is never held), and then held to the size and the CRC-32
// that the archive's directory lists for it.
//   VELMAR_CHECK(unzip_single_csv(zip_bytes, "BTCUSDT-1h-2024-01.csv", [&](std::string_view piece) { ... }));
//   // refused: "binance_integrity": "BTCUSDT-1h-2024-01.csv: expected one file in the archive, found 2. Nothing was imported."
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/coded_error.hpp"

namespace velmar::binance {

inline constexpr std::uint64_t kMaxArchiveCsvBytes = 67'108'864;

// "binance_integrity": "{name}: {reason}. Nothing was imported."
[[nodiscard]] support::CodedError integrity_error(std::string_view name, std::string_view reason);

// Receives the entry's bytes in order, at most 1 MiB at a time.
using CsvPiece = std::function<void(std::string_view piece)>;

// Hands every byte of the entry to `piece`, never more than one byte past its listed size; the
// answer says whether what was handed on is the whole entry as the archive lists it. A caller
// that keeps what it was handed drops it on a refusal.
[[nodiscard]] support::Result<void> unzip_single_csv(std::string_view zip_bytes, std::string_view entry_name,
                                                     const CsvPiece& piece);

}  // namespace velmar::binance
