#pragma once
// The frame of the condition kinds that the indicator and candle tables build: category "logic",
// output exact signal previewed within [0, 1], the condition missing text.
#include <string>
#include <vector>

#include "composition/definition.hpp"

namespace velmar::composition::internal {

[[nodiscard]] Definition signal_definition(std::string kind, std::string label, std::vector<PortContract> inputs,
                                           Body body, std::string formula, std::string warmup, std::string example);

}  // namespace velmar::composition::internal
