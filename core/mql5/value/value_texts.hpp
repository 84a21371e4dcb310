#pragma once
// The plain-language texts of the value module: the reasons it gives unknowns, and the texts
// and constant names it recognises in reasons and values made elsewhere.
#include <string_view>

namespace velmar::mql5::texts {

// Reasons of kind untraced.
inline constexpr std::string_view no_value_yet = "a variable that has no value yet";
inline constexpr std::string_view not_a_number = "a value that is not a number";
inline constexpr std::string_view window_candle = "one candle of a window of time";
inline constexpr std::string_view array_position = "a position in an array";
inline constexpr std::string_view decided_at_run_time = "a value decided at run time";
inline constexpr std::string_view calculation = "a calculation";
inline constexpr std::string_view bits_on_prices = "a bit or remainder operation on prices";

// Reasons of kind text_or_constant.
inline constexpr std::string_view text_in_calculation = "text or a named constant in a calculation";
inline constexpr std::string_view text_in_comparison = "text or a named constant";

// Reasons of kind date_or_clock.
inline constexpr std::string_view date = "a date";

// Reasons of kind bookkeeping.
inline constexpr std::string_view indicator_handle = "an indicator handle";
inline constexpr std::string_view succeeds_so_true = "succeeds, so true";
inline constexpr std::string_view succeeds_so_false = "succeeds, so false";
inline constexpr std::string_view error_code = "an error code";  // recognised: the value is 0 on success

// Constant names recognised in values.
inline constexpr std::string_view buy_suffix = "_BUY";
inline constexpr std::string_view sell_suffix = "_SELL";
inline constexpr std::string_view wrong_value = "WRONG_VALUE";        // read as -1
inline constexpr std::string_view invalid_handle = "INVALID_HANDLE";  // read as -1

}  // namespace velmar::mql5::texts
