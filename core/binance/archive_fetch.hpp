#pragma once
// One archive of the exchange's public data archive: the ZIP and its published SHA-256, checked,
// and the rows of the download's window read out of its single CSV as it is unpacked, so that the
// text is never held whole.
//   DownloadContext context{get, "BTCUSDT", "1h", start, end, assembled};
//   ArchiveOutcome got = download_archive(context, ArchiveKind::monthly, "2024-01");
//   // GET {archive}/monthly/klines/BTCUSDT/1h/BTCUSDT-1h-2024-01.zip and its .CHECKSUM
//   if (auto* rows = std::get_if<std::vector<ArchiveRow>>(&got)) keep(*rows);
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "binance/archive_csv.hpp"
#include "binance/http_get.hpp"
#include "support/coded_error.hpp"

namespace velmar::binance {

enum class ArchiveKind { monthly, daily };

[[nodiscard]] std::string_view archive_kind_name(ArchiveKind kind);

// The archive does not exist (its URL answered 404).
struct MissingArchive {
  friend bool operator==(MissingArchive, MissingArchive) = default;
};

// What every archive of a download shares, by reference: where it is fetched, the market, the
// window of open times kept and the count of what is kept.
struct DownloadContext {
  const HttpGet& get;
  std::string_view symbol;
  std::string_view interval;
  std::int64_t start;  // the window's first open time, Unix milliseconds
  std::int64_t end;    // the first open time after it
  AssembledSize& assembled;
};

// The rows of the archive inside the window, missing, or the failure.
using ArchiveOutcome = std::variant<std::vector<ArchiveRow>, MissingArchive, support::CodedError>;

// "{symbol}-{interval}-{period}".
[[nodiscard]] std::string archive_name(std::string_view symbol, std::string_view interval, std::string_view period);
// The archive root, "/{kind}/klines/{symbol}/{interval}/{name}.zip".
[[nodiscard]] std::string archive_url(const Endpoints& endpoints, ArchiveKind kind, std::string_view symbol,
                                      std::string_view interval, std::string_view period);

// Fetches, verifies and unpacks one archive and reads its rows; every failure ends in "Nothing was
// imported.". A fault of the archive's integrity is answered before one of its text.
[[nodiscard]] ArchiveOutcome download_archive(const DownloadContext& context, ArchiveKind kind, std::string_view period);

}  // namespace velmar::binance
