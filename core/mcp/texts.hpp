#pragma once
// The texts an AI client reads when a tool call fails before or on the way to the window, with
// the error codes that carry them. The message of each error is the text itself.
#include <string_view>

namespace velmar::mcp {

struct FailureText {
  std::string_view code;
  std::string_view text;
};

inline constexpr FailureText not_running{
    "mcp_not_running",
    "VELMAR is not running or AI control is off. Open VELMAR and turn on Tools → Connect AI → Allow AI control."};
inline constexpr FailureText endpoint_invalid{"mcp_endpoint_invalid", "The VELMAR endpoint file is invalid."};
inline constexpr FailureText connection_refused{
    "mcp_refused", "VELMAR refused the connection. Turn AI control off and on again, then retry."};
inline constexpr FailureText no_answer{"mcp_no_answer", "VELMAR did not answer in time."};
inline constexpr FailureText invalid_response{"mcp_invalid_response", "VELMAR sent an invalid response."};
inline constexpr FailureText out_of_order{"mcp_out_of_order", "VELMAR sent an out-of-order response."};

// Error code of a failure text that the window's handler returned.
inline constexpr std::string_view window_failure_code = "mcp_window";

}  // namespace velmar::mcp
