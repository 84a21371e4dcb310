#pragma once
// The answer of a state whose lock an earlier holder left by an exception.
#include <string_view>

namespace velmar::app {

inline constexpr std::string_view poisoned_lock_text = "poisoned lock: another task failed inside";

}  // namespace velmar::app
