/*
 * Turns the merged reasons of an unknown value into one title, detail and verdict for the report.
 * explain_unknown goes through a fixed priority list of kinds and takes the first one present,
 * collects the texts of that kind, lets row_of pick a constant row and has filled put the texts
 * into its detail. One kind is explained, however many the reasons hold. The rows are views of
 * string literals, and the returned explanation owns copies.
 */
#include "mql5/lib/explanations.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace velmar::mql5 {
namespace {

using enum ReasonKind;
using enum Verdict;

// The reason text the point-size functions give.
constexpr std::string_view point_size_reason = "the point size";

// The order in which kinds are tried: an untraced origin only when nothing else explains it.
constexpr std::array priority{kept_between_ticks, date_or_clock, open_positions, position_choice, position_is_buy,
                              position_is_sell,   account,       spread,         symbol_setting,  file_or_web,
                              loop,               unknown_function, text_or_constant, too_many_cases,
                              once_per_candle,    bookkeeping,   untraced};

// The text of one finding. A detail may hold {} once at most, because filled replaces only the
// first.
struct Row {
  std::string_view title;
  std::string_view detail;  // "{}" takes the names of the reasons
  Verdict verdict;
};

// The names land in the middle of the sentence: the texts a and b give "The code remembers a, b
// from one tick to the next".
constexpr Row kept_row{"A value kept between ticks",
                       "The code remembers {} from one tick to the next, and VELMAR could not rebuild it from candles.",
                       unsupported};
constexpr Row date_row{"A date or a clock VELMAR cannot follow",
                       "VELMAR reads the hour, the minute, the day and the month of each candle, and times of day "
                       "built from them. Dates, time spans counted from a saved moment, and candles chosen by time "
                       "are not read yet.",
                       unsupported};
// Serves the four position kinds when a buy is explained. The same kinds on a close use the next
// row, whose verdict is ignored.
constexpr Row positions_buy_row{"Depends on open positions",
                                "VELMAR holds one position at a time and enters only when none is open. Anything finer "
                                "about open positions is not carried over.",
                                different};
constexpr Row positions_close_row{"Chooses which position to close",
                                  "VELMAR holds one position, so there is nothing to choose.", ignored};
constexpr Row account_row{"Account balance, equity or margin",
                          "VELMAR sizes a position as a percentage of cash and has no account conditions.",
                          unsupported};
constexpr Row spread_row{"The bid/ask spread",
                         "VELMAR candles have no bid and ask. Costs are the slippage and the fee set in Engine.",
                         unsupported};
// Shares the kind symbol_setting with symbol_row and is told apart from it by the text of a
// reason.
constexpr Row points_row{"A distance in points or pips",
                         "The code measures in points of its market. Give VELMAR the point size of the market above "
                         "the code to read these distances.",
                         unsupported};
constexpr Row symbol_row{"A setting of the symbol",
                         "The code reads a setting of its symbol, such as the minimum stop distance or the tick value. "
                         "VELMAR's data has no such settings.",
                         unsupported};
constexpr Row file_row{"A file or the web", "VELMAR does not read files or web pages from a strategy.", unsupported};
constexpr Row loop_row{"A value computed in a loop", "The loop at {} computes it. VELMAR does not follow loops yet.",
                       unsupported};
constexpr Row function_row{"A function VELMAR does not know", "{} is not a MetaTrader function VELMAR reads.",
                           unsupported};
constexpr Row text_row{"Text or a named constant", "VELMAR conditions work on numbers from candles.", unsupported};
constexpr Row untraced_row{"A value VELMAR cannot follow", "It comes from {}.", unsupported};
constexpr Row cases_row{"Too many cases to follow", "This value depends on more decisions than VELMAR follows.",
                        unsupported};
// The verdict ignored keeps this check out of left_out_reason, which lists unsupported titles
// only.
constexpr Row candle_row{"Once per candle",
                         "The code waits for a new candle. VELMAR already decides once per closed candle.", ignored};
constexpr Row bookkeeping_row{"MetaTrader bookkeeping",
                              "A check that data or an order arrived. VELMAR needs no such check.", ignored};
// Has the title of untraced_row, but its detail names no origin. It also answers for reasons that
// hold no entry at all.
constexpr Row fallback_row{"A value VELMAR cannot follow", "VELMAR could not tell where this value comes from.",
                           unsupported};

// The texts of the reasons of one kind, in list order, empty ones left out, at most three.
std::string names_of(const UnknownReasons& reasons, ReasonKind kind) {
  std::string names;
  int taken = 0;
  for (const UnknownReason& reason : reasons.entries()) {
    if (reason.kind != kind || reason.text.empty() || taken == 3) continue;
    // The counter is read before it rises, so the separator goes in front of the second and third
    // names only.
    if (taken++ > 0) names += ", ";
    names += reason.text;
  }
  return names;
}

// One matching reason is enough, whatever other symbol settings stand beside it.
bool mentions_point_size(const UnknownReasons& reasons) {
  return std::ranges::any_of(reasons.entries(), [](const UnknownReason& r) {
    return r.kind == symbol_setting && r.text == point_size_reason;
  });
}

// The flag buy matters only to the four position kinds, and named only to untraced. The reference
// returned is to a constant with static lifetime, so it stays valid after the call.
const Row& row_of(ReasonKind kind, const UnknownReasons& reasons, bool buy, bool named) {
  switch (kind) {
    case kept_between_ticks: return kept_row;
    case date_or_clock: return date_row;
    case open_positions:
    case position_choice:
    case position_is_buy:
    case position_is_sell: return buy ? positions_buy_row : positions_close_row;
    case account: return account_row;
    case spread: return spread_row;
    case symbol_setting: return mentions_point_size(reasons) ? points_row : symbol_row;
    case file_or_web: return file_row;
    case loop: return loop_row;
    case unknown_function: return function_row;
    case text_or_constant: return text_row;
    // Without a text, "It comes from {}." would have nothing to name.
    case untraced: return named ? untraced_row : fallback_row;
    case too_many_cases: return cases_row;
    case once_per_candle: return candle_row;
    case bookkeeping: return bookkeeping_row;
  }
  // Reached only by a value that no case handles. As the switch has no default label, compiler
  // warnings can point out a kind that was added without a case.
  return fallback_row;
}

UnknownExplanation filled(const Row& row, std::string_view names) {
  std::string detail(row.detail);
  // Rows without {} drop the names. The 2 is the length of the placeholder.
  if (const std::size_t at = detail.find("{}"); at != std::string::npos) detail.replace(at, 2, names);
  return UnknownExplanation{std::string(row.title), std::move(detail), row.verdict};
}

}  // namespace

UnknownExplanation explain_unknown(const UnknownReasons& reasons, bool buy) {
  // A kind missing from priority is never found and, on its own, ends in the fallback row even if
  // row_of has a case for it, so a new kind has to be added to both.
  const auto kind = std::ranges::find_if(priority, [&](ReasonKind k) { return reasons.has_kind(k); });
  if (kind == priority.end()) return filled(fallback_row, "");
  // Only texts of the chosen kind are used: kept_between_ticks with "count" beside untraced with
  // "somewhere" names count alone.
  const std::string names = names_of(reasons, *kind);
  return filled(row_of(*kind, reasons, buy, !names.empty()), names);
}

}  // namespace velmar::mql5
