/*
 * Derives series from candle times: clock parts, a time-of-day condition, and the high or low of
 * the latest ended daily session. The entry point sends the clock operations to a path that needs
 * a series and the session operations to one that needs candles. Both first turn parameters into
 * milliseconds and shift times by the UTC offset, so that day arithmetic works on local time.
 * Clock values describe the close of a candle, and a session result appears once a candle closes
 * at or after the session's end.
 */
#include "composition/time_evaluation.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "composition/indicator_evaluation.hpp"

namespace velmar::composition {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kMinuteMs = 60'000;

// C++ division rounds toward zero, which would put times before 1970 on the wrong day. Here -1 ms
// divided by a day gives -1, not 0. The divisor must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// For a positive b the result lies from 0 to b - 1, also for negative a: floor_mod(-1, 7) is 6.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - b * floor_div(a, b); }

// A missing key, a value that is not a number and a non-finite number all give nullopt, so callers
// report them alike as required.
std::optional<double> number_param(const ParamValues& params, std::string_view key) {
  auto found = params.find(key);
  if (found == params.end() || !found->second.is_number()) return std::nullopt;
  double v = found->second.get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

struct CivilDate {
  std::int64_t month;
  std::int64_t day;
};

// The proleptic Gregorian month and day of a count of days since 1970-01-01.
CivilDate civil_from_days(std::int64_t days) {
  // Counts from 1 March of year 0, which puts the leap day at the end of a year. An era is 400
  // years, or 146,097 days. Day 0 gives z = 719,468, era 4 and day_of_era 135,080.
  std::int64_t z = days + 719'468;
  std::int64_t era = floor_div(z, 146'097);
  std::int64_t day_of_era = z - era * 146'097;
  std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0. For 1970-01-01 day_of_year is 306, so shifted_month is 10, the
  // day is 306 - 306 + 1 = 1 and the month is 10 - 9 = 1.
  std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  return {month, day};
}

enum class TimePart : std::uint8_t { hour, minute, minute_of_day, day_of_week, day_of_month, month };

std::optional<TimePart> parse_part(std::string_view text) {
  static constexpr std::pair<std::string_view, TimePart> kParts[] = {
      {"hour", TimePart::hour},
      {"minute", TimePart::minute},
      {"minute_of_day", TimePart::minute_of_day},
      {"day_of_week", TimePart::day_of_week},
      {"day_of_month", TimePart::day_of_month},
      {"month", TimePart::month},
  };
  for (const auto& [name, part] : kParts) {
    if (name == text) return part;
  }
  return std::nullopt;
}

double time_part_value(std::int64_t local_close, TimePart part) {
  // Rounding down keeps ms within 0 and one day for negative times too, which the divisions below
  // rely on.
  std::int64_t day = floor_div(local_close, kDayMs);
  std::int64_t ms = local_close - kDayMs * day;
  switch (part) {
    case TimePart::hour:
      return static_cast<double>(ms / kHourMs);
    case TimePart::minute:
      return static_cast<double>((ms / kMinuteMs) % 60);
    case TimePart::minute_of_day:
      return static_cast<double>(ms / kMinuteMs);
    case TimePart::day_of_week:
      // Day 0 was a Thursday, so adding 4 numbers the days from Sunday as 0 to Saturday as 6.
      return static_cast<double>(floor_mod(day + 4, 7));
    case TimePart::day_of_month:
      return static_cast<double>(civil_from_days(day).day);
    case TimePart::month:
      return static_cast<double>(civil_from_days(day).month);
  }
  return 0.0;
}

// Takes closes, not opens: an hourly candle opening at 0 with an offset of two hours gives
// 10,800,000, or 03:00 local time.
std::vector<std::int64_t> local_closes(const Alignment& alignment, std::int64_t offset) {
  std::int64_t interval = static_cast<std::int64_t>(alignment.market().interval_seconds) * 1000;
  std::vector<std::int64_t> closes;
  closes.reserve(alignment.size());
  for (std::int64_t open : alignment.timestamps()) closes.push_back(open + interval + offset);
  return closes;
}

// The values depend on timestamps alone, so no warmup is needed whatever the input had.
Result<NodeValue> clock_series(const Series& input, const std::vector<double>& values, Unit unit) {
  Series base = result_template(input);
  base.warmup = 0;
  return finish_series(std::move(base), Observations(values), std::move(unit));
}

Result<NodeValue> clock_operation(TimeOp op, const NodeInputs& inputs, const ParamValues& params) {
  VELMAR_TRY(const Series* series, series_input(inputs, "series"));
  VELMAR_TRY(std::int64_t offset, utc_offset_param(params));
  std::vector<std::int64_t> closes = local_closes(series->alignment, offset);
  if (op == TimeOp::between) {
    VELMAR_TRY(std::int64_t from, time_of_day_param(params, "start_hour", "start_minute"));
    VELMAR_TRY(std::int64_t to, time_of_day_param(params, "end_hour", "end_minute"));
    return clock_series(*series, time_between_kernel(closes, from, to), Unit::signal());
  }
  auto found = params.find("part");
  // A missing or non-string part falls back to hour, while an unknown string is passed on and
  // rejected by collect_time_parts. The view points into params, which outlives its use here.
  std::string_view part = found != params.end() && found->second.is_string()
                              ? std::string_view(found->second.get_ref<const std::string&>())
                              : std::string_view("hour");
  VELMAR_TRY(std::vector<double> parts, collect_time_parts(closes, part));
  return clock_series(*series, parts, Unit::ratio());
}

// A session counts as complete from its first candle and can only be downgraded; whether it has
// ended is tested separately through its end time.
enum class SessionStatus : std::uint8_t { none, complete, incomplete };

struct SessionRecord {
  std::int64_t end = 0;
  SessionStatus status = SessionStatus::none;
  double extreme = 0.0;
};

// The extremes of the latest ended session at each candle, in local time from `from` to `to`.
struct SessionWalk {
  std::int64_t from;
  std::int64_t to;
  std::int64_t offset;
  bool high;

  [[nodiscard]] Observations run(const Candles& candles) const {
    auto opens = candles.alignment.timestamps();
    std::size_t n = opens.size();
    Observations out = Observations::unknown(n);
    if (n == 0) return out;
    std::int64_t interval = static_cast<std::int64_t>(candles.alignment.market().interval_seconds) * 1000;
    // Wraps past midnight: 22:00 to 06:00 is -16 hours, which becomes 8. The caller rejects equal
    // times, so the length is never 0.
    std::int64_t length = floor_mod(to - from, kDayMs);
    std::int64_t first = opens[0] + offset;
    // The first known price replaces this infinity in either direction. A record still holding it
    // has no price and yields no result.
    double start_extreme = high ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    SessionRecord current;
    SessionRecord previous;
    for (std::size_t i = 0; i < n; ++i) {
      std::int64_t open = opens[i] + offset;
      std::int64_t close = open + interval;
      // The first session end at or after this close. With an end of 16:00, a close at 16:00
      // belongs to that day's session and a close at 17:00 to the next day's.
      std::int64_t end = to + kDayMs * (floor_div(close - to - 1, kDayMs) + 1);
      std::int64_t start = end - length;
      // The close is already no later than the end, so this admits just the candles that lie
      // wholly inside the session.
      if (open >= start) {
        if (current.status == SessionStatus::none || current.end != end) {
          // The last session must be kept, because its result stays current until the new one
          // ends.
          previous = current;
          // If the data starts after the session did, its early candles are missing and its
          // extreme cannot be trusted.
          current = {end, first <= start ? SessionStatus::complete : SessionStatus::incomplete, start_extreme};
        }
        if (candle_known(candles, i)) {
          double price = high ? candles.high.values()[i] : candles.low.values()[i];
          current.extreme = high ? std::max(current.extreme, price) : std::min(current.extreme, price);
        } else {
          // One unknown candle spoils the whole session; later known candles do not restore it.
          current.status = SessionStatus::incomplete;
        }
      }
      // The last session end at or before this close. For 08:00 to 16:00 on hourly candles, the
      // 15:00 candle closes at 16:00 and already shows the result, which then holds until the next
      // day's session ends.
      std::int64_t latest_end = to + kDayMs * floor_div(close - to, kDayMs);
      if (auto value = ended_extreme(current, latest_end)) {
        out.set(i, *value);
      } else if (auto earlier = ended_extreme(previous, latest_end)) {
        out.set(i, *earlier);
      }
    }
    return out;
  }

  static bool candle_known(const Candles& c, std::size_t i) {
    return c.open.is_known(i) && c.high.is_known(i) && c.low.is_known(i) && c.close.is_known(i) && c.volume.is_known(i);
  }

  // The end must match exactly, so when the latest session is incomplete the output stays unknown
  // instead of falling back to an older one.
  static std::optional<double> ended_extreme(const SessionRecord& record, std::int64_t end) {
    if (record.end != end || record.status != SessionStatus::complete || !std::isfinite(record.extreme)) {
      return std::nullopt;
    }
    return record.extreme;
  }
};

Result<NodeValue> session_operation(TimeOp op, const NodeInputs& inputs, const ParamValues& params) {
  auto found = inputs.find("candles");
  if (found == inputs.end()) return fail("missing_input", "candles");
  const Candles* candles = found->second.candles();
  if (candles == nullptr) return fail("shape", "Candles are required. Connect a Candles node.");
  VELMAR_TRY(std::int64_t from, time_of_day_param(params, "start_hour", "start_minute"));
  VELMAR_TRY(std::int64_t to, time_of_day_param(params, "end_hour", "end_minute"));
  VELMAR_TRY(std::int64_t offset, utc_offset_param(params));
  // Must come before the walk, where equal times would give a session of zero length.
  if (from == to) return fail("parameter", "A session needs different start and end times.");
  SessionWalk walk{from, to, offset, op == TimeOp::session_high};
  Series base = result_template(candles->closes());
  base.warmup = 0;
  return finish_series(std::move(base), walk.run(*candles), std::nullopt);
}

}  // namespace

Result<NodeValue> execute_time_op(TimeOp op, const NodeInputs& inputs, const ParamValues& params) {
  if (op == TimeOp::part || op == TimeOp::between) return clock_operation(op, inputs, params);
  return session_operation(op, inputs, params);
}

Result<std::int64_t> time_of_day_param(const ParamValues& params, std::string_view hour_key,
                                       std::string_view minute_key) {
  auto hour = number_param(params, hour_key);
  if (!hour) return fail(CodedError::make_owned("parameter", std::string(hour_key) + " is required."));
  auto minute = number_param(params, minute_key);
  if (!minute) return fail(CodedError::make_owned("parameter", std::string(minute_key) + " is required."));
  // Fractions are refused, not rounded: an hour of 9.5 fails. A valid 9:30 becomes 570 minutes, or
  // 34,200,000 ms.
  bool whole = std::trunc(*hour) == *hour && std::trunc(*minute) == *minute;
  if (!whole || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) {
    return fail("parameter", "A time of day needs an hour from 0 to 23 and a minute from 0 to 59.");
  }
  return (static_cast<std::int64_t>(*hour) * 60 + static_cast<std::int64_t>(*minute)) * kMinuteMs;
}

Result<std::int64_t> utc_offset_param(const ParamValues& params) {
  auto hours = number_param(params, "utc_offset");
  if (!hours) return fail("parameter", "utc_offset is required.");
  // Doubling makes each half hour a whole number: 5.5 becomes 11 and then 19,800,000 ms, while
  // 5.75 becomes 11.5 and is refused.
  double twice = *hours * 2.0;
  if (*hours < -12 || *hours > 14 || std::trunc(twice) != twice) {
    return fail("parameter", "The UTC offset goes from -12 to 14 hours in steps of half an hour.");
  }
  return static_cast<std::int64_t>(twice) * (kHourMs / 2);
}

Result<std::vector<double>> collect_time_parts(std::span<const std::int64_t> local_closes, std::string_view part) {
  std::vector<double> values;
  // With no candles the result is empty even for an unsupported part, as the name is checked after
  // this.
  if (local_closes.empty()) return values;
  auto parsed = parse_part(part);
  if (!parsed) return fail("parameter", "Unsupported time part.");
  values.reserve(local_closes.size());
  for (std::int64_t close : local_closes) values.push_back(time_part_value(close, *parsed));
  return values;
}

std::vector<double> time_between_kernel(std::span<const std::int64_t> local_closes, std::int64_t from,
                                        std::int64_t to) {
  std::vector<double> values;
  values.reserve(local_closes.size());
  for (std::int64_t close : local_closes) {
    std::int64_t t = floor_mod(close, kDayMs);
    // The start is included and the end is not. From 22:00 to 06:00 the window wraps, so 23:00 and
    // 05:59 are inside and 06:00 is outside. Equal times give an empty window.
    bool inside = from < to ? (from <= t && t < to) : from > to ? (t >= from || t < to) : false;
    values.push_back(inside ? 1.0 : 0.0);
  }
  return values;
}

}  // namespace velmar::composition
