#pragma once
// The market of a value and its time axis, shared immutably between every value on that axis.
//   Alignment axis(market, {0, 60'000, 120'000});
//   Alignment copy = axis;   // shares the same buffer: no timestamps are copied
//   axis == copy;            // pointer comparison first, then market and timestamps
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmar::composition {

struct MarketContext {
  std::string symbol;
  std::string venue;
  std::string currency;
  std::string timezone;
  std::string calendar;
  std::string session;
  std::uint32_t interval_seconds = 0;

  // Every text holds a character other than Unicode white space, and the interval is not 0.
  [[nodiscard]] bool is_complete() const;
  [[nodiscard]] nlohmann::json to_value() const;

  friend bool operator==(const MarketContext&, const MarketContext&) = default;
};

class Alignment {
 public:
  // An empty axis on an empty market.
  Alignment();
  Alignment(MarketContext market, std::vector<std::int64_t> timestamps);

  [[nodiscard]] const MarketContext& market() const { return data_->market; }
  // Candle open times, Unix milliseconds UTC.
  [[nodiscard]] std::span<const std::int64_t> timestamps() const { return data_->timestamps; }
  [[nodiscard]] std::size_t size() const { return data_->timestamps.size(); }
  // True when both share one buffer, the fast path of equality.
  [[nodiscard]] bool same_buffer(const Alignment& other) const { return data_ == other.data_; }
  // Each timestamp greater than the one before it; found once, when the axis is built.
  [[nodiscard]] bool strictly_increasing() const { return data_->strictly_increasing; }
  // The market's `is_complete`, found once, when the axis is built.
  [[nodiscard]] bool market_complete() const { return data_->market_complete; }

  friend bool operator==(const Alignment& a, const Alignment& b);

 private:
  struct Data {
    MarketContext market;
    std::vector<std::int64_t> timestamps;
    bool strictly_increasing;
    bool market_complete;
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace velmar::composition
