/*
 * Checks the decisions about a window: its scale, its place, its kind of transparency, the
 * warnings due, and which mouse release ends it. The facts of the screen and display are written
 * out as plain values, so a case can describe a desktop other than the one the tests run on. A
 * scale request and a work area go into PlaceWindow, and an asked mode and a display into
 * ChooseTransparency; WarningsOf then joins the warnings of the two results. ClickRule alone is
 * fed a sequence of calls and must remember a press until its release.
 */
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "platform/WindowPolicy.h"

namespace yokudeki {

namespace {

// The density counts in units of 96 dpi, rounded to the nearest whole with halves going up, and
// held between 1 and 4: 143.9 / 96 is just under 1.5 and gives 1, 240 / 96 = 2.5 gives 3, 1000 /
// 96 is over 10 and gives 4. An unknown density, 0, gives 1.
TEST(WindowPolicyTest, TheScaleFollowsTheUserThenTheDesktopThenTheDensity) {
  struct Case {
    const char* name;
    // In order: the user's scale, the desktop's, the dots per inch. An empty {} leaves the choice
    // to the next one.
    ScaleRequest request;
    int scale;
  } cases[] = {
      {"an ordinary screen", {{}, {}, 96}, 1},
      {"just below 144 dpi", {{}, {}, 143.9}, 1},
      {"144 dpi, half again as dense", {{}, {}, 144}, 2},
      {"192 dpi", {{}, {}, 192}, 2},
      {"240 dpi rounds up", {{}, {}, 240}, 3},
      {"288 dpi", {{}, {}, 288}, 3},
      {"far denser than the largest scale", {{}, {}, 1000}, 4},
      {"no density known", {{}, {}, 0}, 1},
      {"the desktop's setting wins over the density", {{}, 1, 192}, 1},
      {"the desktop asks for 3", {{}, 3, 96}, 3},
      {"the user wins over both", {2, 3, 288}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(AskedScale(c.request), c.scale) << c.name;
}

// Leading digits count and what follows them is ignored, so "2x" is 2. A number outside 1 to 4 is
// dropped, not clamped as a high density is: "5" gives no setting, which leaves the density to
// decide.
TEST(WindowPolicyTest, TheDesktopsSettingIsReadAsGtkReadsIt) {
  struct Case {
    const char* setting;
    std::optional<int> scale;
  } cases[] = {{nullptr, std::nullopt},
               {"", std::nullopt},
               {"0", std::nullopt},
               {"1", 1},
               {"2", 2},
               {"4", 4},
               {"5", std::nullopt},
               {"-2", std::nullopt},
               {"two", std::nullopt},
               {"2x", 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopScale(c.setting), c.scale) << (c.setting ? c.setting : "(unset)");
  }
}

// Each side's offset is half the room left over, added to the area's corner: on the second monitor
// x = 1920 + (1280 - 450) / 2 = 2335 and y = 30 + (994 - 450) / 2 = 302. A scale from the desktop
// or the density drops to the largest that fits, but not below 1, while the user's own is kept and
// warned about. Where the window is larger than the area, the offset would be negative and is held
// at the area's corner, so the window's top left stays visible.
TEST(WindowPolicyTest, TheWindowIsCentredInTheWorkAreaAndAScaleThatCannotFitIsReduced) {
  struct Case {
    const char* name;
    ScaleRequest request;
    ScreenRect area;
    int scale;
    ScreenRect window;
    bool warned;
  } cases[] = {
      {"centred on a plain screen", {}, {0, 0, 1024, 768}, 1, {287, 159, 450, 450}, false},
      {"centred in a work area below a top panel, on a second monitor",
       {},
       {1920, 30, 1280, 994},
       1,
       {2335, 302, 450, 450},
       false},
      {"192 dpi where twice the size fits",
       {{}, {}, 192},
       {0, 0, 1600, 1000},
       2,
       {350, 50, 900, 900},
       false},
      {"GDK_SCALE=2 on 1280 × 800: reduced to 1",
       {{}, 2, 96},
       {0, 0, 1280, 800},
       1,
       {415, 175, 450, 450},
       false},
      {"192 dpi on 1280 × 800 under a panel",
       {{}, {}, 192},
       {0, 28, 1280, 772},
       1,
       {415, 189, 450, 450},
       false},
      {"4 asked, 3 fits", {{}, 4, 96}, {0, 0, 1920, 1400}, 3, {285, 25, 1350, 1350}, false},
      {"exactly the size of the area", {{}, 2, 96}, {0, 0, 900, 900}, 2, {0, 0, 900, 900}, false},
      {"the user's 2 on 1280 × 800 is kept, its corner on the screen",
       {2, {}, 96},
       {0, 0, 1280, 800},
       2,
       {190, 0, 900, 900},
       true},
      {"the user's 3 beyond both sides",
       {3, {}, 96},
       {100, 50, 1280, 800},
       3,
       {100, 50, 1350, 1350},
       true},
      {"a screen smaller than the picture", {}, {0, 0, 400, 300}, 1, {0, 0, 450, 450}, true},
      {"192 dpi on a screen smaller than the picture",
       {{}, {}, 192},
       {0, 0, 320, 240},
       1,
       {0, 0, 450, 450},
       true},
      {"the user's 1 on a screen smaller than the picture",
       {1, {}, 96},
       {0, 0, 400, 300},
       1,
       {0, 0, 450, 450},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 450 × 450 is the picture before scaling; the expected windows hold the scaled size.
    const WindowPlace place = PlaceWindow(450, 450, c.request, c.area);
    EXPECT_EQ(place.scale, c.scale);
    EXPECT_EQ(std::tie(place.window.x, place.window.y, place.window.width, place.window.height),
              std::tie(c.window.x, c.window.y, c.window.width, c.window.height));
    // The table says only whether there is a warning; its wording is checked once for each form
    // below.
    EXPECT_EQ(!place.warning.empty(), c.warned) << place.warning;
  }
  // The option is named because the user set the scale; the sizes are those after scaling, 2 × 450
  // = 900.
  EXPECT_EQ(PlaceWindow(450, 450, {2, {}, 96}, {0, 0, 1280, 800}).warning,
            "--scale 2: the window (900 × 900 pixels) is larger than the screen's free area "
            "(1280 × 800); part of the picture is off the screen");
  // Nobody asked for a scale here, so the text must not name the option.
  EXPECT_EQ(PlaceWindow(450, 450, {}, {0, 0, 320, 240}).warning,
            "the window (450 × 450 pixels) is larger than the screen's free area (320 × 240); "
            "part of the picture is off the screen");
}

// Auto takes alpha where there is both a compositor and a 32-bit visual, else shaped where shapes
// exist, else keyed. An asked mode the display cannot provide falls back to that same choice; one
// that works but looks wrong is kept, with a warning.
TEST(WindowPolicyTest, TransparencyFollowsTheDisplayAndWarnsWhereTheAskedModeCannotWork) {
  using K = KeyedWhite;
  // In order: composited, has 32-bit visuals, has shapes, and what the white of a keyed window
  // shows under a compositor. Without a compositor that last fact brings no warning, as the plain
  // keyed case checks.
  constexpr DisplayFacts kX11Plain{false, true, true, K::kSnapshot};
  constexpr DisplayFacts kX11Composited{true, true, true, K::kSnapshot};
  constexpr DisplayFacts kXWayland{true, true, false, K::kBlack};
  constexpr DisplayFacts kX11NoArgb{true, false, true, K::kSnapshot};
  constexpr DisplayFacts kX11NoShapes{false, true, false, K::kSnapshot};
  // With kAsDocumented, keyed needs no warning even when composed, unlike the same request on
  // kX11Composited.
  constexpr DisplayFacts kWindowsComposed{true, true, false, K::kAsDocumented};
  constexpr DisplayFacts kWindowsPlain{false, true, false, K::kAsDocumented};
  using T = Transparency;
  struct Case {
    const char* name;
    T asked;
    DisplayFacts display;
    T mode;
    const char* warning;  // the start of it; empty for none
  } cases[] = {
      {"auto, no compositor", T::kAuto, kX11Plain, T::kShaped, ""},
      {"auto under a compositor", T::kAuto, kX11Composited, T::kAlpha, ""},
      {"auto under a compositor without 32-bit visuals", T::kAuto, kX11NoArgb, T::kShaped, ""},
      {"auto without shapes or compositor", T::kAuto, kX11NoShapes, T::kKeyed, ""},
      {"shaped under a compositor stays shaped", T::kShaped, kX11Composited, T::kShaped, ""},
      {"shaped without shapes is as auto", T::kShaped, kX11NoShapes, T::kKeyed, ""},
      {"alpha under a compositor", T::kAlpha, kX11Composited, T::kAlpha, ""},
      {"alpha without a compositor shows black", T::kAlpha, kX11Plain, T::kAlpha,
       "--transparency=alpha without a compositing manager"},
      {"alpha without 32-bit visuals falls back", T::kAlpha, kX11NoArgb, T::kShaped,
       "--transparency=alpha: this display has no 32-bit visual"},
      {"keyed without a compositor", T::kKeyed, kX11Plain, T::kKeyed, ""},
      {"keyed under an X11 compositor shows a snapshot", T::kKeyed, kX11Composited, T::kKeyed,
       "--transparency=keyed under a compositing manager: the white of the picture will show the "
       "desktop as it was"},
      {"keyed under XWayland shows black", T::kKeyed, kXWayland, T::kKeyed,
       "--transparency=keyed under a Wayland compositor: the white of the picture will show as "
       "black"},
      {"auto under XWayland", T::kAuto, kXWayland, T::kAlpha, ""},
      {"Windows: auto, composed", T::kAuto, kWindowsComposed, T::kAlpha, ""},
      {"Windows: auto, not composed", T::kAuto, kWindowsPlain, T::kKeyed, ""},
      {"Windows: shaped is as auto", T::kShaped, kWindowsComposed, T::kAlpha, ""},
      {"Windows: keyed paints the desktop beneath, composed or not", T::kKeyed, kWindowsComposed,
       T::kKeyed, ""},
      {"Windows: alpha without composition", T::kAlpha, kWindowsPlain, T::kAlpha,
       "--transparency=alpha without a compositing manager"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransparencyChoice choice = ChooseTransparency(c.asked, c.display);
    EXPECT_EQ(choice.mode, c.mode);
    EXPECT_TRUE(choice.warning.starts_with(c.warning)) << choice.warning;
    // Every string starts with an empty one, so the check above would let an unexpected warning
    // through; this one catches it.
    EXPECT_EQ(choice.warning.empty(), std::string(c.warning).empty()) << choice.warning;
  }
}

}  // namespace

namespace {

// A release uses up its primary press even when it falls outside, so coming back in and releasing
// again ends nothing. Another button's press or release leaves a held primary press as it was.
// Inside means 0 to 449 on both axes: 450 and -1 are already out.
TEST(WindowPolicyTest, AClickIsAPrimaryPressAndReleaseInsideTheWindow) {
  // Events on a 450 × 450 window: a press, or a release at (x, y); `ends` says which of the
  // releases end the window.
  struct Event {
    bool press, primary;
    // Read for releases only; a press is judged by its button alone.
    int x = 0, y = 0;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<bool> ends;  // one per release
  } cases[] = {
      {"a click", {{true, true}, {false, true, 10, 10}}, {true}},
      {"the corners",
       {{true, true}, {false, true, 0, 0}, {true, true}, {false, true, 449, 449}},
       {true, true}},
      {"a release without its press", {{false, true, 10, 10}}, {false}},
      {"dragged out before the release",
       {{true, true}, {false, true, 450, 10}, {false, true, 10, 10}},
       {false, false}},
      {"released above the window", {{true, true}, {false, true, 10, -1}}, {false}},
      {"another button", {{true, false}, {false, false, 10, 10}}, {false}},
      {"another button meanwhile",
       {{true, true}, {true, false}, {false, false, 10, 10}, {false, true, 10, 10}},
       {false, true}},
      {"one click per press",
       {{true, true}, {false, true, 5, 5}, {false, true, 5, 5}},
       {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rule for each case, or a press left over from one would count in the next.
    ClickRule clicks;
    std::vector<bool> ends;
    for (const Event& event : c.events) {
      if (event.press) {
        clicks.Press(event.primary);
      } else {
        ends.push_back(clicks.Release(event.primary, event.x, event.y, 450, 450));
      }
    }
    EXPECT_EQ(ends, c.ends);
  }
}

// The transparency's warning comes before the place's, and an empty one adds no line.
TEST(WindowPolicyTest, TheWarningsBeforeTheWindowShowsAreALineEach) {
  const TransparencyChoice quiet{Transparency::kShaped, ""};
  const TransparencyChoice warned{Transparency::kAlpha, "alpha"};
  WindowPlace fits, too_large;
  too_large.warning = "too large";
  EXPECT_EQ(WarningsOf(quiet, fits), std::vector<std::string>{});
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(WarningsOf(warned, too_large), (std::vector<std::string>{"alpha", "too large"}));
  EXPECT_EQ(WarningsOf(quiet, too_large), std::vector<std::string>{"too large"});
}

}  // namespace

}  // namespace yokudeki
