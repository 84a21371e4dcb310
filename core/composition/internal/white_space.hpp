#pragma once
// Unicode White_Space tests over UTF-8 text.
#include <string_view>

namespace velmar::composition::internal {

// True when the text is empty or holds only Unicode White_Space characters.
[[nodiscard]] bool is_blank(std::string_view text);
// The text without leading and trailing Unicode White_Space.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace velmar::composition::internal
