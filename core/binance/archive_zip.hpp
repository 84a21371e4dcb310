#pragma once
// The one CSV file inside an archive: opened from memory, one entry of the expected name (UTF-8,
// or code page 437 when the entry is not flagged as UTF-8), at most 64 MiB, CRC-32 checked.
//   VELMAR_TRY(std::string csv, unzip_single_csv(zip_bytes, "BTCUSDT-1h-2024-01.csv"));
//   // refused: "binance_integrity": "BTCUSDT-1h-2024-01.csv: expected one file in the archive, found 2. Nothing was imported."
#include <cstdint>
#include <string>
#include <string_view>

#include "support/coded_error.hpp"

namespace velmar::binance {

inline constexpr std::uint64_t kMaxArchiveCsvBytes = 67'108'864;

// "binance_integrity": "{name}: {reason}. Nothing was imported."
[[nodiscard]] support::CodedError integrity_error(std::string_view name, std::string_view reason);

[[nodiscard]] support::Result<std::string> unzip_single_csv(std::string_view zip_bytes, std::string_view entry_name);

}  // namespace velmar::binance
