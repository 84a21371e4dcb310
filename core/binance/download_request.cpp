/*
 * Turns the text fields of a download request into typed values, or refuses with a message meant
 * for the person who filled them in. Checks run in a fixed order and the first failure ends them:
 * symbol, quote, interval, the two dates, their limits, then the size of the range. The later
 * steps lean on the earlier ones, since the size is computed only for dates known to be in order.
 */
#include "binance/download_request.hpp"

#include <algorithm>

#include "binance/pair_catalog.hpp"
#include "support/text.hpp"

namespace velmar::binance {
namespace {

using support::Result;

// Every refusal carries the same code, so only the message tells one cause from another.
std::unexpected<support::CodedError> refuse(std::string message) {
  return std::unexpected(support::CodedError::make_owned("binance_request", std::move(message)));
}

template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// The names come from kIntervals itself, so the message lists exactly what the lookup accepts.
std::string interval_names() {
  std::array<std::string_view, kIntervals.size()> names;
  std::ranges::transform(kIntervals, names.begin(), &Interval::name);
  return joined(names);
}

}  // namespace

Result<CheckedRequest> check_request(const Request& request, Day today) {
  const auto checked = spot_symbol(request.symbol);
  if (!checked) return refuse("Use a Binance spot pair written without separators, for example BTCUSDT.");
  const std::string& symbol = *checked;
  auto split = split_quote(symbol);
  if (!split)
    return refuse("VELMAR cannot tell the quote currency of " + symbol +
                  ". Supported quotes: " + joined(kKnownQuotes) + ".");
  // Outer white space is forgiven, but the name must then match a table entry exactly, letter case
  // included.
  const std::string_view interval_name = support::trim_white_space(request.interval);
  const auto interval = std::ranges::find(kIntervals, interval_name, &Interval::name);
  if (interval == kIntervals.end()) return refuse("Interval must be one of " + interval_names() + ".");
  const auto from = parse_date(support::trim_white_space(request.from));
  if (!from) return refuse("From must be a date written YYYY-MM-DD.");
  const auto to = parse_date(support::trim_white_space(request.to));
  if (!to) return refuse("To must be a date written YYYY-MM-DD.");
  // Today itself is refused because it has not ended: on 10 March the latest To is 9 March.
  if (*to >= today)
    return refuse("Binance publishes each day after it ends (UTC). The latest day available is " +
                  format_date(today - std::chrono::days(1)) + ".");
  // This has to come before the day count below, where a negative difference would turn into a
  // huge unsigned number.
  if (*from > *to) return refuse("From must be on or before To.");
  if (*from < kFirstSpotDay)
    return refuse("Binance spot candles start in July 2017. Choose " + format_date(kFirstSpotDay) + " or later.");
  // Both ends count, so From equal to To is one day. Two days of a 3600-second interval are 2 *
  // 86400 / 3600 = 48 slots.
  const std::uint64_t days = static_cast<std::uint64_t>((*to - *from).count()) + 1;
  const std::uint64_t slots = days * 86'400 / interval->seconds;
  if (slots > kMaxCandleSlots) {
    const std::string name(interval->name);
    // Rounding down keeps the advice within the limit: at 60 seconds and 100000 slots it gives 69
    // days, or 99360 candles, while 70 days would be 100800. The product is taken in 64 bits
    // because a day's 86400 seconds times 100000 exceeds 32.
    const std::uint64_t most_days = std::uint64_t{interval->seconds} * kMaxCandleSlots / 86'400;
    return refuse("That range has " + std::to_string(slots) + " " + name + " candles, and a dataset holds up to 100000. At " +
                  name + " choose at most " + std::to_string(most_days) + " days, or a longer interval.");
  }
  return CheckedRequest{symbol, std::move(split->base), std::move(split->quote), *interval, *from, *to};
}

}  // namespace velmar::binance
