// The core's copy of the shared token stylesheet: the root tokens of the page's theme, with the
// title-bar colours. The core reads only this copy; a page theme never changes the native caption.
#include "app/title_bar/title_bar_colours.hpp"

namespace velmar::app {

std::string_view shared_token_stylesheet() {
  static constexpr std::string_view text = R"css(/* Shared visual tokens. Feature styles use these instead of their own palettes. */
:root {
  --bg: #05080b;
  --panel: #0c1116;
  --panel-raised: #121920;
  --canvas-bg: #0a0f14;
  --border: #1f2a33;
  --border-strong: #2f3e4a;
  --text: #d9e4ea;
  --text-muted: #8497a5;
  --accent: #4fd8c4;
  --accent-soft: rgb(79 216 196 / 14%);
  --danger: #ff6b6b;
  --canvas-dot: #1d2933;
  --titlebar-bg: #0d3439;
  --titlebar-text: #e5ebf2;
  --radius: 6px;
  --shadow-large: 0 18px 48px rgb(0 0 0 / 55%);
  --motion-fast: 0.12s;
  --motion: 0.22s;
  --motion-slow: 0.42s;
  --motion-enter: 0.56s;
  --ease-out: cubic-bezier(0.2, 0.8, 0.2, 1);
}
)css";
  return text;
}

}  // namespace velmar::app
