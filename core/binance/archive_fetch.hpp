#pragma once
// One archive of the exchange's public data archive: the ZIP and its published SHA-256, checked,
// and its single CSV unpacked.
//   ArchiveOutcome got = download_archive(get, "BTCUSDT", "1h", ArchiveKind::monthly, "2024-01");
//   // GET {archive}/monthly/klines/BTCUSDT/1h/BTCUSDT-1h-2024-01.zip and its .CHECKSUM
//   if (auto* csv = std::get_if<std::string>(&got)) parse(*csv);
#include <string>
#include <string_view>
#include <variant>

#include "binance/http_get.hpp"
#include "support/coded_error.hpp"

namespace velmar::binance {

enum class ArchiveKind { monthly, daily };

[[nodiscard]] std::string_view archive_kind_name(ArchiveKind kind);

// The archive does not exist (its URL answered 404).
struct MissingArchive {
  friend bool operator==(MissingArchive, MissingArchive) = default;
};

// The CSV bytes of the archive, missing, or the failure.
using ArchiveOutcome = std::variant<std::string, MissingArchive, support::CodedError>;

// "{symbol}-{interval}-{period}".
[[nodiscard]] std::string archive_name(std::string_view symbol, std::string_view interval, std::string_view period);
// The archive root, "/{kind}/klines/{symbol}/{interval}/{name}.zip".
[[nodiscard]] std::string archive_url(const Endpoints& endpoints, ArchiveKind kind, std::string_view symbol,
                                      std::string_view interval, std::string_view period);

// Fetches, verifies and unpacks one archive; every failure ends in "Nothing was imported.".
[[nodiscard]] ArchiveOutcome download_archive(const HttpGet& get, std::string_view symbol, std::string_view interval,
                                              ArchiveKind kind, std::string_view period);

}  // namespace velmar::binance
