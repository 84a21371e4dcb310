/*
 * Pins the wording, the verdicts and the priority of the explanations for unknown values. Reasons
 * are written as lists of kind and text, merged into one object and handed to explain_unknown. The
 * first test compares whole explanations, and the second compares only titles, for kinds that
 * decide no case in the first.
 */
#include "mql5/lib/explanations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmar::mql5 {
namespace {

using enum ReasonKind;
using Reasons = std::vector<std::pair<ReasonKind, std::string>>;

// Merges one reason at a time onto an empty start, so the order written in a case is the order in
// which its names are expected. An empty list gives reasons without an entry, which is how the
// fallback is reached.
UnknownReasons reasons_of(const Reasons& list) {
  UnknownReasons out;
  for (const auto& [kind, text] : list) out = merge_reasons(out, UnknownReasons(kind, text));
  return out;
}

// The expected texts are written out in full rather than taken from the rows, so a change of
// wording in a row used here fails the test.
struct Case {
  Reasons reasons;
  bool buy;
  std::string title;
  std::string detail;
  Verdict verdict;
};

TEST(ExplainUnknown, ChoosesTheRowOfTheFirstKindInPriorityOrder) {
  // Some cases put a losing kind first, so the result cannot come from list order. In the opening
  // case untraced stands first, yet the kept value is explained, and in the next one text wins
  // over the too_many_cases before it.
  const std::vector<Case> cases = {
      // An untraced origin is tried last, after every other kind.
      {{{untraced, "somewhere"}, {kept_between_ticks, "count"}},
       true,
       "A value kept between ticks",
       "The code remembers count from one tick to the next, and VELMAR could not rebuild it from candles.",
       Verdict::unsupported},
      // Too many cases, once per candle and bookkeeping come after text.
      {{{too_many_cases, ""}, {text_or_constant, ""}, {bookkeeping, ""}},
       true,
       "Text or a named constant",
       "VELMAR conditions work on numbers from candles.",
       Verdict::unsupported},
      // At most three names, in list order, empty texts left out.
      {{{kept_between_ticks, "a"}, {kept_between_ticks, ""}, {kept_between_ticks, "b"}, {kept_between_ticks, "c"},
        {kept_between_ticks, "d"}},
       true,
       "A value kept between ticks",
       "The code remembers a, b, c from one tick to the next, and VELMAR could not rebuild it from candles.",
       Verdict::unsupported},
      // Open positions read differently for a buy and for a close.
      {{{position_is_sell, ""}},
       true,
       "Depends on open positions",
       "VELMAR holds one position at a time and enters only when none is open. Anything finer about open positions "
       "is not carried over.",
       Verdict::different},
      {{{open_positions, ""}},
       false,
       "Chooses which position to close",
       "VELMAR holds one position, so there is nothing to choose.",
       Verdict::ignored},
      // A symbol setting is a distance in points when any of its reasons is the point size.
      {{{symbol_setting, ""}, {symbol_setting, "the point size"}},
       true,
       "A distance in points or pips",
       "The code measures in points of its market. Give VELMAR the point size of the market above the code to read "
       "these distances.",
       Verdict::unsupported},
      {{{symbol_setting, "the tick value"}},
       true,
       "A setting of the symbol",
       "The code reads a setting of its symbol, such as the minimum stop distance or the tick value. VELMAR's data "
       "has no such settings.",
       Verdict::unsupported},
      {{{loop, "line 12"}}, true, "A value computed in a loop",
       "The loop at line 12 computes it. VELMAR does not follow loops yet.", Verdict::unsupported},
      {{{unknown_function, "MyHelper"}}, false, "A function VELMAR does not know",
       "MyHelper is not a MetaTrader function VELMAR reads.", Verdict::unsupported},
      // An untraced origin names where it comes from, or says it cannot tell.
      {{{untraced, "a calculation"}}, true, "A value VELMAR cannot follow", "It comes from a calculation.",
       Verdict::unsupported},
      {{{untraced, ""}}, true, "A value VELMAR cannot follow", "VELMAR could not tell where this value comes from.",
       Verdict::unsupported},
      {{{once_per_candle, ""}, {bookkeeping, ""}}, true, "Once per candle",
       "The code waits for a new candle. VELMAR already decides once per closed candle.", Verdict::ignored},
      {{{bookkeeping, "succeeds, so true"}}, false, "MetaTrader bookkeeping",
       "A check that data or an order arrived. VELMAR needs no such check.", Verdict::ignored},
      {{}, true, "A value VELMAR cannot follow", "VELMAR could not tell where this value comes from.",
       Verdict::unsupported},
  };
  for (const Case& c : cases) {
    // The buy flag changes the result only for the position kinds. In the other cases either value
    // would give the same explanation.
    const UnknownExplanation got = explain_unknown(reasons_of(c.reasons), c.buy);
    // Comparing the whole struct covers title, detail and verdict at once. The streamed text shows
    // what was expected, which identifies the case, as the table has no names.
    EXPECT_EQ(got, (UnknownExplanation{c.title, c.detail, c.verdict})) << c.title << " / " << c.detail;
  }
}

TEST(ExplainUnknown, GivesEachKindItsOwnRow) {
  // The two position kinds expect the same title because the flag is true for the whole table.
  // With false they would give the title for a close.
  const std::vector<std::pair<ReasonKind, std::string>> titles = {
      {date_or_clock, "A date or a clock VELMAR cannot follow"},
      {position_choice, "Depends on open positions"},
      {position_is_buy, "Depends on open positions"},
      {account, "Account balance, equity or margin"},
      {spread, "The bid/ask spread"},
      {file_or_web, "A file or the web"},
      {too_many_cases, "Too many cases to follow"},
  };
  // Empty texts are enough, since names go into the detail and never into the title.
  for (const auto& [kind, title] : titles) EXPECT_EQ(explain_unknown(UnknownReasons(kind, ""), true).title, title);
}

}  // namespace
}  // namespace velmar::mql5
