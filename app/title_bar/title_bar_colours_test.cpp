/*
 * Checks the path from stylesheet text to painter calls in three stages: reading one token,
 * packing a colour into a number, and choosing what to paint. The last stage runs against a
 * painter that only records, so no window is needed, and the expected lists fix the order as
 * caption before text.
 */
#include "app/title_bar/title_bar_colours.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::app {
namespace {

TEST(ColourToken, ReadsOnlyTheExactFirstSixDigitForm) {
  struct Case {
    std::string_view css;
    std::optional<Rgb> colour;
  };
  constexpr Rgb teal{13, 52, 57};
  // The search key includes the space and the "#". In "--titlebar-bg:#0d3439; --titlebar-bg:
  // #0d3439;" the first declaration therefore never matches and the second is read, while
  // "#zz3439" does match, fails to decode and ends the search. "#0d3439 ;" holds seven characters
  // before the semicolon, and the form without a semicolon has no end to measure.
  for (const Case& c : std::vector<Case>{
           {"--titlebar-bg: #0d3439;", teal},
           {"--titlebar-bg: #0D3439;", teal},
           {"a{--x: 1} --titlebar-bg: #0d3439; --titlebar-bg: #ffffff;", teal},
           {"--titlebar-bg: #zz3439; --titlebar-bg: #0d3439;", std::nullopt},
           {"--titlebar-bg:#0d3439; --titlebar-bg: #0d3439;", teal},
           {"--titlebar-bg:#0d3439;", std::nullopt},
           {"--titlebar-bg:  #0d3439;", std::nullopt},
           {"--titlebar-bg: #0d3439 ;", std::nullopt},
           {"--titlebar-bg: # 0d3439;", std::nullopt},
           {"--titlebar-bg: #0d3;", std::nullopt},
           {"--titlebar-bg: #0d3439ff;", std::nullopt},
           {"--titlebar-bg: var(--teal);", std::nullopt},
           {"--titlebar-bg: teal;", std::nullopt},
           {"--titlebar-bg: #0d3439", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(read_colour_token(c.css, "--titlebar-bg"), c.colour) << c.css;
  }
}

TEST(ColourToken, ColorrefPutsRedInTheLowByte) {
  // 13, 52 and 57 are 0x0D, 0x34 and 0x39; blue lands highest, giving 0x0039340D.
  EXPECT_EQ(colorref(Rgb{13, 52, 57}), 0x0039340Du);
  EXPECT_EQ(colorref(Rgb{229, 235, 242}), 0x00F2EBE5u);
  EXPECT_EQ(dwm_colour_value(Rgb{13, 52, 57}), 0x0039340Du);
  EXPECT_EQ(dwm_colour_value(SystemColour{}), 0xFFFFFFFFu);
}

// Records what the algorithm asks of the platform.
class RecordingPainter final : public CaptionPainter {
 public:
  // Set by a test before painting; nullopt plays a setting that cannot be read.
  std::optional<bool> contrast = false;
  std::vector<std::pair<std::string, CaptionColour>> calls;

  [[nodiscard]] std::optional<bool> high_contrast() const override { return contrast; }
  void set_caption(CaptionColour c) override { calls.emplace_back("caption", c); }
  void set_text(CaptionColour c) override { calls.emplace_back("text", c); }
};

using Calls = std::vector<std::pair<std::string, CaptionColour>>;

TEST(TitleBarColours, SharedTokensGiveTheTealCaptionWithLightText) {
  RecordingPainter painter;
  apply_title_bar_colours(painter);
  EXPECT_EQ(painter.calls, (Calls{{"caption", Rgb{13, 52, 57}}, {"text", Rgb{229, 235, 242}}}));
  EXPECT_TRUE(shared_token_stylesheet().starts_with(
      "/* Shared visual tokens. Feature styles use these instead of their own palettes. */"));
}

TEST(TitleBarColours, HighContrastResetsBothAndTurningItOffBringsTheColoursBack) {
  RecordingPainter painter;
  painter.contrast = true;
  apply_title_bar_colours(painter);
  // Both attributes must be reset explicitly, since colours painted earlier would otherwise stay
  // under high contrast.
  EXPECT_EQ(painter.calls, (Calls{{"caption", SystemColour{}}, {"text", SystemColour{}}}));

  // Drops the first run's calls so that the next comparison sees only the repaint.
  painter.calls.clear();
  painter.contrast = false;
  apply_title_bar_colours(painter);
  EXPECT_EQ(painter.calls, (Calls{{"caption", Rgb{13, 52, 57}}, {"text", Rgb{229, 235, 242}}}));
}

TEST(TitleBarColours, UnreadableSettingOrTokenLeavesThatColourAlone) {
  RecordingPainter painter;
  painter.contrast = std::nullopt;
  apply_title_bar_colours(painter);
  EXPECT_TRUE(painter.calls.empty()) << "no high-contrast reading, nothing is touched";

  painter.contrast = false;
  // The caption token lacks the space after its colon and does not read, so the text call is the
  // only one recorded.
  apply_title_bar_colours(painter, "--titlebar-bg:#0d3439; --titlebar-text: #e5ebf2;");
  EXPECT_EQ(painter.calls, (Calls{{"text", Rgb{229, 235, 242}}})) << "the text colour is still tried";
}

}  // namespace
}  // namespace velmar::app
