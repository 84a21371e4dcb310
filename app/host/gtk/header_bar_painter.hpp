#pragma once
// The title-bar colours on Linux: the window's GTK header bar takes the caption and text colours
// through a style provider of its own; high contrast is a GTK theme named "HighContrast…".
#include <gtk/gtk.h>

#include <optional>

#include "app/title_bar/title_bar_colours.hpp"

namespace velmar::app {

class HeaderBarPainter final : public CaptionPainter {
 public:
  explicit HeaderBarPainter(GtkWidget* header_bar);
  ~HeaderBarPainter() override;
  HeaderBarPainter(const HeaderBarPainter&) = delete;
  HeaderBarPainter& operator=(const HeaderBarPainter&) = delete;

  [[nodiscard]] std::optional<bool> high_contrast() const override;
  void set_caption(CaptionColour colour) override;
  void set_text(CaptionColour colour) override;

 private:
  void restyle();

  GtkCssProvider* provider_;
  std::optional<Rgb> caption_;
  std::optional<Rgb> text_;
};

}  // namespace velmar::app
