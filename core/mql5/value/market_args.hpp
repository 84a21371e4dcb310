#pragma once
// Which chart a series reads: its timeframe and symbol as the code gave them, the price field of
// a candle and the calendar parts of a candle's time.
//   TimeframeArg h1 = TimeframeArg::of_minutes(60);
//   timeframe_arg_eq(h1, TimeframeArg::of_minutes(60));  // true
//   text_arg_eq(SymbolArg::chart(), SymbolArg::other());  // false
#include <compare>
#include <cstdint>
#include <string_view>

#include "mql5/value/shared.hpp"

namespace velmar::mql5 {

class TimeframeArg {
 public:
  enum class Kind : std::uint8_t { chart, minutes, name };

  [[nodiscard]] static TimeframeArg chart() { return TimeframeArg(Kind::chart, 0, SharedText::none()); }
  [[nodiscard]] static TimeframeArg of_minutes(std::int32_t minutes) {
    return TimeframeArg(Kind::minutes, minutes, SharedText::none());
  }
  // A timeframe that was not read as a number of minutes.
  [[nodiscard]] static TimeframeArg named(std::string_view name) {
    return TimeframeArg(Kind::name, 0, shared_text(name));
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] std::int32_t minutes() const { return minutes_; }  // 0 unless minutes
  [[nodiscard]] std::string_view name() const { return name_ ? std::string_view(*name_) : std::string_view(); }

 private:
  TimeframeArg(Kind kind, std::int32_t minutes, SharedText name)
      : kind_(kind), minutes_(minutes), name_(std::move(name)) {}

  Kind kind_;
  std::int32_t minutes_;
  SharedText name_;  // empty unless a name
};

class SymbolArg {
 public:
  enum class Kind : std::uint8_t { chart, named, other };

  [[nodiscard]] static SymbolArg chart() { return SymbolArg(Kind::chart, SharedText::none()); }
  [[nodiscard]] static SymbolArg named(std::string_view name) { return SymbolArg(Kind::named, shared_text(name)); }
  // A symbol decided at run time.
  [[nodiscard]] static SymbolArg other() { return SymbolArg(Kind::other, SharedText::none()); }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] std::string_view name() const { return name_ ? std::string_view(*name_) : std::string_view(); }

  // Chart, then named symbols by the bytes of their names, then other.
  friend std::strong_ordering operator<=>(const SymbolArg& a, const SymbolArg& b) {
    if (a.kind_ != b.kind_) return a.kind_ <=> b.kind_;
    return a.name() <=> b.name();
  }

 private:
  SymbolArg(Kind kind, SharedText name) : kind_(kind), name_(std::move(name)) {}

  Kind kind_;
  SharedText name_;  // empty unless a name
};

// Both the chart's, both the same number of minutes, or both names with the same bytes.
[[nodiscard]] bool timeframe_arg_eq(const TimeframeArg& a, const TimeframeArg& b);
// Both the chart's, both other, or both named with the same bytes.
[[nodiscard]] bool text_arg_eq(const SymbolArg& a, const SymbolArg& b);

enum class PriceField : std::uint8_t {
  open,
  high,
  low,
  close,
  volume,
  median,    // (high + low) / 2
  typical,   // (high + low + close) / 3
  weighted,  // weighted close
  bid,
  ask,
};

enum class TimePartKind : std::uint8_t { year, month, day_of_month, day_of_week, hour, minute, minute_of_day };

}  // namespace velmar::mql5
