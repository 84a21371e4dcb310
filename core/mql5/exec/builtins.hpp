#pragma once
// The MetaTrader built-in functions as the executor answers them, the table of indicator
// functions, and the point size of the chart's symbol.
//   SymbolicValue v = call_builtin(executor, "iClose", call.args, call_span);
//   find_indicator_function("iRSI")->arguments;  // 2 after the symbol and the timeframe
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "mql5/byte_span.hpp"
#include "mql5/parser/syntax_tree.hpp"
#include "mql5/value/symbolic_value.hpp"

namespace velmar::mql5 {

class Mql5Executor;

struct IndicatorFunction {
  std::string_view name;
  std::uint8_t arguments;  // in the MQL5 form, after the symbol and the timeframe
};

// In the order they are searched.
inline constexpr std::array<IndicatorFunction, 37> INDICATOR_FUNCTIONS = {{
    {"iMA", 4},         {"iRSI", 2},        {"iBands", 4},      {"iATR", 1},       {"iMACD", 4},
    {"iStochastic", 5}, {"iCCI", 2},        {"iADX", 1},        {"iADXWilder", 1}, {"iMomentum", 2},
    {"iWPR", 1},        {"iMFI", 2},        {"iOBV", 1},        {"iAD", 1},        {"iVolumes", 1},
    {"iSAR", 2},        {"iDEMA", 3},       {"iTEMA", 3},       {"iTriX", 2},      {"iStdDev", 4},
    {"iAO", 0},         {"iIchimoku", 3},   {"iAMA", 5},        {"iEnvelopes", 5}, {"iOsMA", 4},
    {"iAlligator", 8},  {"iFractals", 0},   {"iAC", 0},         {"iBearsPower", 1}, {"iBullsPower", 1},
    {"iDeMarker", 1},   {"iForce", 3},      {"iGator", 8},      {"iRVI", 1},       {"iVIDyA", 4},
    {"iFrAMA", 3},      {"iBWMFI", 1},
}};

inline constexpr std::string_view custom_indicator = "iCustom";

// The row of that name, or null.
[[nodiscard]] const IndicatorFunction* find_indicator_function(std::string_view name);
// A row of the table or iCustom: a call that makes an indicator handle.
[[nodiscard]] bool makes_indicator_handle(std::string_view name);

// The positions, in list order, of the handles equal to `call`, its symbol included.
[[nodiscard]] std::vector<std::int64_t> matching_handles(
    const std::vector<std::pair<Shared<IndicatorCall>, std::int64_t>>& handles, const IndicatorCall& call);

// A call of the built-in `name`; the arguments are evaluated as the built-in needs them.
[[nodiscard]] SymbolicValue call_builtin(Mql5Executor& executor, std::string_view name,
                                         const std::vector<Mql5Expr>& args, ByteSpan span);

// The point size of the chart's symbol, or with `digits` its number of decimals; notes the use.
[[nodiscard]] SymbolicValue point_size_value(Mql5Executor& executor, bool digits, ByteSpan span);

}  // namespace velmar::mql5
