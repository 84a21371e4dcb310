/*
 * Turns evaluated arguments into dates, timeframes and order kinds. Input that cannot be read
 * gives a fallback result instead of an error: an unknown date, a timeframe kept by name or a
 * run-time side. Only date_part needs the executor, because it looks up the current fields of a
 * structure; the others work from the value alone. The readers of numbers share number_of, which
 * accepts plain numbers only, so named constants are matched by their spelling.
 */
#include "mql5/exec/argument_readers.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "mql5/exec/executor.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/value/value_equality.hpp"
#include "mql5/value/value_texts.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;

constexpr std::string_view run_time_timeframe = "a timeframe chosen at run time";

// A part matches only when it was taken at shift 1 and on the requested clock.
bool is_time_part(const V& value, TimePartKind part, bool utc) {
  const auto* p = value.series_as<SymbolicSeries::TimePart>();
  return p != nullptr && p->shift == 1 && p->part == part && p->utc == utc;
}

std::optional<double> number_of(const V& value) {
  const auto* n = value.as<V::Number>();
  return n != nullptr ? std::optional(n->value) : std::nullopt;
}

// The decimal after the letters; empty, invalid or too large counts as 0.
std::uint32_t period_number(std::string_view digits) {
  std::uint32_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return n;
}

// Minutes of a PERIOD_ name, or none when it is kept by name.
std::optional<std::int64_t> period_minutes(std::string_view rest) {
  // The split separates M from MN: MN1 gives the letters MN and the number 1. With no digit,
  // substr(0, npos) keeps the whole text as letters.
  const std::size_t split = rest.find_first_of("0123456789");
  const std::string_view letters = rest.substr(0, split);
  const std::uint32_t number = split == std::string_view::npos ? 0 : period_number(rest.substr(split));
  if (letters == "M" && number != 0) return number;
  // Widening to 64 bits before multiplying matters: 4000000000 hours make 240000000000 minutes,
  // which would wrap in 32 bits.
  if (letters == "H" && number != 0) return std::int64_t{number} * 60;
  // Days, weeks and months ignore the number, so D7 gives 1440 just as D1 does, and MN needs no
  // digit.
  if (letters == "D") return 1440;
  if (letters == "W") return 10080;
  if (letters == "MN") return 43200;
  return std::nullopt;
}

}  // namespace

SymbolicValue date_part(Mql5Executor& executor, const Mql5Expr& structure) {
  const V unknown_date = V::unknown(ReasonKind::date_or_clock, texts::date);
  const std::optional<Place> place = resolve_place(executor, structure);
  if (!place) return unknown_date;
  const auto field = [&](std::string_view name) { return field_value(executor, *place, name); };
  const V year = field("year");
  const V mon = field("mon");
  const V day = field("day");
  std::optional<bool> utc;
  // Year, month and day must all come from the same clock; a mixture leaves utc empty and the date
  // unknown.
  for (const bool clock : {false, true}) {
    if (!utc && is_time_part(year, TimePartKind::year, clock) && is_time_part(mon, TimePartKind::month, clock) &&
        is_time_part(day, TimePartKind::day_of_month, clock)) {
      utc = clock;
    }
  }
  if (!utc) return unknown_date;
  const V hour = field("hour");
  const V min = field("min");
  const std::optional<double> sec = number_of(field("sec"));
  const std::optional<double> h = number_of(hour);
  const std::optional<double> m = number_of(min);
  // A fixed time becomes seconds since midnight: 9, 30 and 5 give 32400 + 1800 + 5 = 34205.
  if (h && m && sec) return V::DateTime{*h * 3600 + *m * 60 + *sec, 0, false, *utc};
  // When the hour and minute are the clock's own, only the seconds are added. They must share the
  // clock of the date fields, and the seconds must still be a plain number.
  if (sec && is_time_part(hour, TimePartKind::hour, *utc) && is_time_part(min, TimePartKind::minute, *utc)) {
    return V::DateTime{*sec, 0, true, *utc};
  }
  return unknown_date;
}

TimeframeArg timeframe_arg(const SymbolicValue& value) {
  if (const std::optional<double> n = number_of(value)) {
    // A nonzero number is not decoded into a period, so 16385 is treated as chosen at run time.
    return *n == 0 ? TimeframeArg::chart() : TimeframeArg::named(run_time_timeframe);
  }
  const auto* k = value.as<V::NamedConstant>();
  if (k == nullptr) return TimeframeArg::named(run_time_timeframe);
  const std::string_view name = *k->name;
  if (name == "NULL" || name == "PERIOD_CURRENT") return TimeframeArg::chart();
  if (name.starts_with("PERIOD_")) {
    const std::optional<std::int64_t> minutes = period_minutes(name.substr(7));
    // Checked before narrowing to 32 bits; a period with too many minutes falls through and keeps
    // its name.
    if (minutes && *minutes <= std::numeric_limits<std::int32_t>::max()) {
      return TimeframeArg::of_minutes(static_cast<std::int32_t>(*minutes));
    }
  }
  return TimeframeArg::named(name);
}

TradeCallKind order_type_of(const SymbolicValue& value) {
  if (const std::optional<double> n = number_of(value)) {
    if (*n == 0) return TradeCallKind::buy;
    // Numbers other than 0 and 1, including 0.5 and NaN, count as pending.
    if (*n == 1) return TradeCallKind::sell;
    return TradeCallKind::pending;
  }
  const auto* k = value.as<V::NamedConstant>();
  if (k == nullptr) return TradeCallKind::run_time_side;
  const std::string_view name = *k->name;
  // The exact names come before the prefix test below, which would otherwise class ORDER_TYPE_BUY
  // as pending.
  if (name == "OP_BUY" || name == "ORDER_TYPE_BUY") return TradeCallKind::buy;
  if (name == "OP_SELL" || name == "ORDER_TYPE_SELL") return TradeCallKind::sell;
  if (name.starts_with("ORDER_TYPE_") || name.starts_with("OP_")) return TradeCallKind::pending;
  return TradeCallKind::run_time_side;
}

bool is_trade_state_function(std::string_view name) {
  static constexpr std::array<std::string_view, 6> prefixes = {"Position",    "Order",        "Deal",
                                                               "HistoryDeal", "HistoryOrder", "HistorySelect"};
  // The match is by prefix and case-sensitive, so OrdersTotal passes through Order, while
  // orderSend does not.
  return std::ranges::any_of(prefixes, [&](std::string_view p) { return name.starts_with(p); });
}

}  // namespace velmar::mql5
