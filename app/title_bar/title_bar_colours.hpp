#pragma once
// The native title bar in the page's colours: a dark teal caption with light text from the
// shared token stylesheet, or the system's own colours under high contrast. Each platform's
// caption call sits behind CaptionPainter (the GTK header bar here; the window manager's caption
// and text attributes on Windows).
//   GtkCaptionPainter painter(header_bar);
//   apply_title_bar_colours(painter);
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "app/title_bar/colour_token.hpp"

namespace velmar::app {

// The system's own colour for an attribute.
struct SystemColour {
  friend bool operator==(const SystemColour&, const SystemColour&) = default;
};
using CaptionColour = std::variant<SystemColour, Rgb>;

class CaptionPainter {
 public:
  virtual ~CaptionPainter() = default;
  // Whether high contrast is on; nullopt when the setting cannot be read.
  [[nodiscard]] virtual std::optional<bool> high_contrast() const = 0;
  virtual void set_caption(CaptionColour colour) = 0;
  virtual void set_text(CaptionColour colour) = 0;
};

// The value of the window manager's caption and text attributes: a COLORREF, or
// DWMWA_COLOR_DEFAULT (0xFFFFFFFF) for the system's colour.
[[nodiscard]] std::uint32_t dwm_colour_value(CaptionColour colour);

// The core's own copy of the shared token stylesheet.
[[nodiscard]] std::string_view shared_token_stylesheet();

// No state, no failure: an unreadable high-contrast setting changes nothing; a token that does
// not read leaves its one colour as it was.
void apply_title_bar_colours(CaptionPainter& painter, std::string_view stylesheet = shared_token_stylesheet());

}  // namespace velmar::app
