#pragma once
// The four time node kinds: candle time, time of day between, session high and session low.
//   std::vector<Definition> kinds = time_definitions();   // candle_time, time_between, sessions
#include <string>
#include <utility>
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition {

// candle_time, time_between, session_high, session_low.
[[nodiscard]] std::vector<Definition> time_definitions();

// One session kind over the `candles` port; `what` opens its formula.
[[nodiscard]] Definition session_definition(std::string id, std::string label, TimeOp op, const std::string& what,
                                            std::string example);

// start_hour, start_minute, end_hour, end_minute, utc_offset with defaults 8, 0, 17, 0, 0.
[[nodiscard]] std::vector<ParamSpec> time_window_params();

// Options copied in order from (value, label) pairs.
[[nodiscard]] std::vector<ChoiceOption> labelled_choices(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace velmar::composition
