#pragma once
// The translation of one MQL5 file: the checks of the request, the node-kind registry, the
// reading and the run of the code, and the answer. Nothing is kept between calls and nothing is
// locked, so translations may run at once on different threads; each needs a deep stack.
//   auto t = translate_mql5("void OnTick() {}", std::nullopt);
//   t->summary.headline;  // "VELMAR found no order in this code, so there is nothing to backtest."
//   translate_mql5("  \n", std::nullopt).error();  // "There is no code to read."
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "mql5/lib/translation.hpp"

namespace velmar::mql5 {

inline constexpr std::size_t max_source_bytes = 2'000'000;
inline constexpr double max_point_size = 1000.0;

// The text of the first check of the request that fails (the point size, empty code, the size
// of the code), or nothing.
[[nodiscard]] std::optional<std::string> request_refusal(std::string_view source, std::optional<double> point);

// The translation; a plain error text for a refused request or a registry that cannot be built.
// Whatever the code holds otherwise becomes pieces and a headline.
[[nodiscard]] std::expected<Mql5Translation, std::string> translate_mql5(std::string_view source,
                                                                         std::optional<double> point);

}  // namespace velmar::mql5
