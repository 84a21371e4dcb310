// The built-ins whose answer does not depend on their arguments: calls that do something in
// MetaTrader and give a strategy nothing, and reads of what a strategy deciding once per closed
// candle cannot see (clocks, files, the terminal, the account).
#include <array>

#include "mql5/exec/internal/builtin_rows.hpp"
#include "mql5/value/value_texts.hpp"

namespace velmar::mql5 {
namespace {

using internal::FixedResult;
using K = ReasonKind;

// The only result whose first field is true; the ten below have false and differ in the reason and
// its text. Keeping the results as named constants means that a change of reason reaches every row
// that uses it.
constexpr FixedResult no_value{true, K::untraced, ""};
// Used for housekeeping calls whose return value reports on the terminal or program, such as
// ArrayResize or IsConnected, and not on the market.
constexpr FixedResult status{false, K::bookkeeping, "a MetaTrader status"};
// Takes its wording from the shared texts, so the same phrase can serve elsewhere.
constexpr FixedResult error_code{false, K::bookkeeping, texts::error_code};
// Covers the local time and tick counters, the conversions between dates and text, and iBarShift.
constexpr FixedResult clock{false, K::date_or_clock, ""};
constexpr FixedResult file{false, K::file_or_web, ""};
// Bar counts and bar times share this reason, which is separate from that of the clocks: Bars and
// iTime use it, TimeLocal does not.
constexpr FixedResult new_candle{false, K::once_per_candle, ""};
constexpr FixedResult account{false, K::account, ""};
// Setting and checking a terminal global give this result just as reading one does.
constexpr FixedResult terminal_global{false, K::kept_between_ticks, "a terminal global variable"};
constexpr FixedResult random{false, K::untraced, "a random number"};
constexpr FixedResult symbol_list{false, K::untraced, "the list of symbols"};
// Used by OrderType alone, whose answer depends on which order is selected.
constexpr FixedResult position_choice{false, K::position_choice, ""};

// Each row pairs a function's name with one of the results above. The arguments have no place in a
// row, so a function belongs here only if its answer is the same for every call; one that must
// look at its arguments cannot be described this way. Names are spelled exactly as in MQL source,
// including the older forms such as AccountBalance next to AccountInfoDouble. std::to_array takes
// the length from the list, so a row can be added without changing a count.
constexpr auto rows = std::to_array<internal::FixedBuiltin>({
    // Output, alerts, timers and the program's own life.
    {"Print", no_value},
    {"PrintFormat", no_value},
    {"Comment", no_value},
    {"Alert", no_value},
    {"SendMail", no_value},
    {"SendNotification", no_value},
    {"PlaySound", no_value},
    {"Sleep", no_value},
    {"DebugBreak", no_value},
    {"ExpertRemove", no_value},
    {"ResetLastError", no_value},
    {"EventSetTimer", no_value},
    {"EventSetMillisecondTimer", no_value},
    {"EventKillTimer", no_value},
    {"ChartRedraw", no_value},
    {"ChartSetInteger", no_value},
    {"ChartSetString", no_value},
    {"IndicatorRelease", no_value},
    // Array housekeeping, the terminal and the program.
    {"ArraySize", status},
    {"ArrayRange", status},
    {"ArrayResize", status},
    {"ArrayFree", status},
    {"ArrayFill", status},
    {"ArrayCopy", status},
    {"ArrayInitialize", status},
    {"IsStopped", status},
    {"IsTesting", status},
    {"IsOptimization", status},
    {"IsConnected", status},
    {"IsTradeAllowed", status},
    {"MQLInfoInteger", status},
    {"MQLInfoString", status},
    {"TerminalInfoInteger", status},
    {"TerminalInfoString", status},
    {"TesterStatistics", status},
    {"BarsCalculated", status},
    {"GetLastError", error_code},
    {"GlobalVariableGet", terminal_global},
    {"GlobalVariableSet", terminal_global},
    {"GlobalVariableCheck", terminal_global},
    {"rand", random},
    {"MathRand", random},
    // Files and the web.
    {"FileOpen", file},
    {"FileClose", file},
    {"FileSeek", file},
    {"FileFlush", file},
    {"FileDelete", file},
    {"FileIsExist", file},
    {"FileIsEnding", file},
    {"FileIsLineEnding", file},
    {"FileReadString", file},
    {"FileReadNumber", file},
    {"FileReadDouble", file},
    {"FileReadInteger", file},
    {"FileWrite", file},
    {"FileWriteString", file},
    {"WebRequest", file},
    // Series information.
    {"Bars", new_candle},
    {"iBars", new_candle},
    {"iTime", new_candle},
    {"SeriesInfoInteger", new_candle},
    {"iBarShift", clock},
    {"SeriesInfoDouble", status},
    // Clocks and dates as text.
    {"TimeLocal", clock},
    {"Seconds", clock},
    {"GetTickCount", clock},
    {"GetTickCount64", clock},
    {"GetMicrosecondCount", clock},
    {"TimeToString", clock},
    {"StringToTime", clock},
    // Symbols.
    {"SymbolName", symbol_list},
    {"SymbolsTotal", symbol_list},
    {"SymbolInfoString", symbol_list},
    {"RefreshRates", status},
    {"SymbolSelect", status},
    {"SymbolIsSynchronized", status},
    // Orders, history and the account.
    {"OrderCheck", status},
    {"HistorySelect", status},
    {"HistorySelectByPosition", status},
    {"OrderType", position_choice},
    {"AccountBalance", account},
    {"AccountEquity", account},
    {"AccountProfit", account},
    {"AccountMargin", account},
    {"AccountFreeMargin", account},
    {"AccountInfoDouble", account},
    {"AccountInfoInteger", account},
    {"AccountInfoString", account},
});

}  // namespace

// The table is private to this namespace block, and this is the way to reach it. The span owns
// nothing, but it stays valid for the whole run because the rows have static storage.
std::span<const internal::FixedBuiltin> internal::fixed_builtins() { return rows; }

}  // namespace velmar::mql5
