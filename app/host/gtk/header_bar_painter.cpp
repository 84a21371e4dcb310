/*
 * Colours the header bar by writing a small style sheet into a CSS provider attached to that
 * widget. Each setter stores its colour and rebuilds the whole sheet from both stored ones.
 */
#include "app/host/gtk/header_bar_painter.hpp"

#include <cstdio>
#include <string>

namespace velmar::app {
namespace {

std::string css_colour(Rgb c) {
  // Eight bytes hold "#", six hex digits and the terminator: 0, 128, 255 gives "#0080ff".
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Any alternative other than an explicit colour gives none, which drops the rule and leaves that
// colour to the theme.
std::optional<Rgb> own_colour(const CaptionColour& colour) {
  const Rgb* rgb = std::get_if<Rgb>(&colour);
  return rgb == nullptr ? std::nullopt : std::optional<Rgb>(*rgb);
}

}  // namespace

HeaderBarPainter::HeaderBarPainter(GtkWidget* header_bar) : provider_(gtk_css_provider_new()) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(header_bar), GTK_STYLE_PROVIDER(provider_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

HeaderBarPainter::~HeaderBarPainter() { g_object_unref(provider_); }

std::optional<bool> HeaderBarPainter::high_contrast() const {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return std::nullopt;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-theme-name", &theme, nullptr);
  if (theme == nullptr) return std::nullopt;
  bool on = std::string_view(theme).starts_with("HighContrast");
  g_free(theme);
  return on;
}

void HeaderBarPainter::set_caption(CaptionColour colour) {
  caption_ = own_colour(colour);
  restyle();
}

void HeaderBarPainter::set_text(CaptionColour colour) {
  text_ = own_colour(colour);
  restyle();
}

// Loading replaces the provider's earlier content, so both rules are written each time. The
// background image is removed because a theme's gradient would cover the colour.
void HeaderBarPainter::restyle() {
  std::string css;
  if (caption_)
    css += "headerbar { background-image: none; background-color: " + css_colour(*caption_) +
           "; border-color: " + css_colour(*caption_) + "; }\n";
  if (text_) css += "headerbar, headerbar .title, headerbar button { color: " + css_colour(*text_) + "; }\n";
  gtk_css_provider_load_from_data(provider_, css.c_str(), -1, nullptr);
}

}  // namespace velmar::app
