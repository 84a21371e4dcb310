#pragma once
// Test helper: the switches of the fake exchange's data archive, each a way the real archive can
// fail, and their JSON form (for velmar-fake-exchange and its /_fake/config route).
//   ArchiveSwitches s;
//   s.listings["NEWUSDT"] = 1710460800000;                         // first candle
//   s.outages.push_back({"BTCUSDT", from, to});                    // no candles in [from, to)
//   s.archives["BTCUSDT-1h-2024-02"] = {.checksum = ChecksumForm::upper_case};
//   s.every.delay_ms = 200;                                        // every answer is slow
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmar::fakes {

enum class ChecksumForm {
  normal,       // "{sha256}  {name}.zip\n"
  digest_only,  // "{sha256}\n"
  upper_case,   // the digest alone, in upper case
  wrong,        // another archive's digest
  other_name,   // the right digest, another file's name
  empty,        // an empty file
  missing,      // 404
  oversized,    // 1,025 bytes
};

enum class ZipForm {
  normal,
  two_entries,       // the CSV and a second file
  wrong_entry_name,  // the CSV under another name
  oversized_entry,   // the CSV padded past 64 MiB
  damaged_crc,       // a stored entry whose bytes no longer match their CRC-32
  not_a_zip,         // bytes that are no ZIP archive
};

enum class CsvForm {
  plain,
  header,        // a header line first
  crlf,          // lines ended by CR LF
  microseconds,  // open and close times in microseconds
  bad_number,    // the third row's open price written "-1.5e3"
  cr_only,       // lines ended by CR alone
  swapped,       // the second and third rows in each other's place
  padded,        // the rows followed by blank lines up to 63 MiB (a ZIP of about 64 KB)
};

// What one archive (or every archive) does.
struct ArchiveFault {
  bool missing = false;          // the ZIP answers 404
  int status = 0;                // the ZIP answers this status without a body (204, 301, 429, 500, ...)
  int checksum_status = 0;       // the same for the checksum file
  bool oversized_body = false;   // the ZIP is 32 MiB + 1 bytes of zeros, sent without Content-Length
  int delay_ms = 0;              // the answer waits this long
  ChecksumForm checksum = ChecksumForm::normal;
  ZipForm zip = ZipForm::normal;
  CsvForm csv = CsvForm::plain;

  friend bool operator==(const ArchiveFault&, const ArchiveFault&) = default;
};

struct Outage {
  std::string symbol{};
  std::int64_t from = 0;  // first missing open time, Unix milliseconds
  std::int64_t to = 0;    // first open time after the outage
};

struct ArchiveSwitches {
  std::map<std::string, std::int64_t> listings{};  // symbol -> its first candle's open time
  std::vector<Outage> outages{};
  std::map<std::string, ArchiveFault> archives{};  // by archive name, "BTCUSDT-1h-2024-02" or "...-2024-02-15"
  ArchiveFault every{};                            // for archives without an entry of their own
};

// {"listings": {"NEWUSDT": 1710460800000}, "outages": [{"symbol", "from", "to"}],
//  "archives": {"BTCUSDT-1h-2024-02": {fault}}, "every": {fault}}; a fault's keys are "missing",
// "status", "checksumStatus", "oversizedBody", "delayMs", "checksum", "zip", "csv" (forms in
// snake_case, as the enumerators). Throws std::invalid_argument for what it cannot read.
[[nodiscard]] ArchiveSwitches archive_switches_from_json(const nlohmann::json& value);

}  // namespace velmar::fakes
