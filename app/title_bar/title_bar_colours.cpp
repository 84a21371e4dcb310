/*
 * Turns the token colours, or the system's own, into calls on the platform's painter.
 */
#include "app/title_bar/title_bar_colours.hpp"

namespace velmar::app {

std::uint32_t dwm_colour_value(CaptionColour colour) {
  constexpr std::uint32_t dwm_color_default = 0xFFFFFFFF;
  const Rgb* rgb = std::get_if<Rgb>(&colour);
  // A COLORREF's top byte is zero, so even white, 0x00FFFFFF, differs from the default value.
  return rgb == nullptr ? dwm_color_default : colorref(*rgb);
}

void apply_title_bar_colours(CaptionPainter& painter, std::string_view stylesheet) {
  auto high_contrast = painter.high_contrast();
  if (!high_contrast) return;
  if (*high_contrast) {
    painter.set_caption(SystemColour{});
    painter.set_text(SystemColour{});
    return;
  }
  // Each token is read separately, so a bad caption token does not stop the text colour.
  if (auto caption = read_colour_token(stylesheet, "--titlebar-bg")) painter.set_caption(*caption);
  if (auto text = read_colour_token(stylesheet, "--titlebar-text")) painter.set_text(*text);
}

}  // namespace velmar::app
