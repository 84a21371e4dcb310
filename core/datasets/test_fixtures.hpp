#pragma once
// Fixtures of the datasets tests: a fresh temporary datasets root and small candle files.
#include <cstdint>
#include <filesystem>
#include <string>

#include "datasets/dataset.hpp"
#include "support/random.hpp"

namespace velmar::datasets::testing {

// A folder under the system's temporary folder, removed with its contents at the end of the test.
class TemporaryRoot {
 public:
  TemporaryRoot() : path_(std::filesystem::temp_directory_path() / ("velmar-datasets-" + support::uuid_v4())) {}
  TemporaryRoot(const TemporaryRoot&) = delete;
  TemporaryRoot& operator=(const TemporaryRoot&) = delete;
  ~TemporaryRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline ImportSpec hourly_spec() {
  return {"BTCUSDT", "Example Exchange", "BTC", "USDT", 3600, TimestampFormat::unix_millis, "unit test"};
}

// `rows` hourly candles from `first_open` with closes 100, 101, ...
inline std::string hourly_csv(int rows, std::int64_t first_open = 0) {
  std::string out = "timestamp,open,high,low,close,volume\n";
  for (int i = 0; i < rows; ++i) {
    const std::string close = std::to_string(100 + i);
    out += std::to_string(first_open + std::int64_t{i} * 3'600'000) + "," + close + "," + close + ".5,99," + close +
           ",1.25\n";
  }
  return out;
}

}  // namespace velmar::datasets::testing
