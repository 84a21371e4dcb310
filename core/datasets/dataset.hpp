#pragma once
// What an imported candle dataset is: how its CSV is read (ImportSpec), its candles and its manifest.
//   Dataset d = *import_csv(bytes, "btc.csv", spec);
//   d.manifest.id;            // 64 hex digits
//   d.candles.front().close;
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::datasets {

// How the timestamp column is written: "rfc3339" or "unix_millis".
enum class TimestampFormat : std::uint8_t { rfc3339, unix_millis };

[[nodiscard]] std::string_view timestamp_format_name(TimestampFormat format);

// How a candle file is read and what market it holds.
struct ImportSpec {
  std::string symbol;
  std::string venue;
  std::string base_currency;
  std::string quote_currency;
  std::uint32_t interval_seconds = 0;
  TimestampFormat timestamp_format = TimestampFormat::rfc3339;
  std::string source;

  friend bool operator==(const ImportSpec&, const ImportSpec&) = default;
};

struct Candle {
  std::int64_t open_time = 0;  // Unix milliseconds, UTC
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;

  friend bool operator==(const Candle&, const Candle&) = default;
};

// The eleven fields of manifest.json, in their written order.
struct DatasetManifest {
  std::uint32_t format_version = 1;
  std::string id;
  std::string content_sha256;
  std::string file_name;
  std::string state;
  std::string market_kind;
  std::string timestamp_meaning;
  ImportSpec spec;
  std::uint64_t rows = 0;
  std::int64_t first_timestamp = 0;
  std::int64_t last_timestamp = 0;

  friend bool operator==(const DatasetManifest&, const DatasetManifest&) = default;
};

// A manifest and its candles (1 to 100,000, open times rising by exactly one interval).
struct Dataset {
  DatasetManifest manifest;
  std::vector<Candle> candles;
};

}  // namespace velmar::datasets
