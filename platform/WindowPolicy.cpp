/*
 * Turns plain facts about a display into decisions on scale, position, transparency and clicks,
 * making no windowing calls of its own. PlaceWindow takes its starting scale from AskedScale,
 * which falls back to ScaleForDpi when neither the user nor the desktop has set one.
 * ChooseTransparency works separately, and WarningsOf gathers the texts from both results. Only
 * ClickRule keeps state between calls: Release needs an earlier Press.
 */
#include "platform/WindowPolicy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Translation.h"

namespace yokudeki {

int ScaleForDpi(double dpi) {
  // Written as a negation so that a NaN density also gives 1.
  if (!(dpi >= 144)) return 1;
  // Halves round away from zero: 240 dpi is 2.5 and gives 3. Clamping comes before the cast, while
  // the value is still a long.
  return static_cast<int>(std::clamp(std::lround(dpi / 96), 2L, long{kLargestScale}));
}

std::optional<int> DesktopScale(const char* setting) {
  if (!setting || !*setting) return std::nullopt;
  // Text without leading digits reads as 0, which the range check rejects; "2x" reads as 2.
  const int scale = std::atoi(setting);
  if (scale < 1 || scale > kLargestScale) return std::nullopt;
  return scale;
}

int AskedScale(const ScaleRequest& request) {
  if (request.user) return *request.user;
  if (request.desktop) return *request.desktop;
  return ScaleForDpi(request.dpi);
}

WindowPlace PlaceWindow(int width, int height, const ScaleRequest& request, ScreenRect area) {
  auto fits = [&](int scale) {
    return width * scale <= area.width && height * scale <= area.height;
  };
  WindowPlace place;
  // A 500 × 400 picture asked for at 3 on a 1920 × 1080 area needs 1500 × 1200, so it drops to 2
  // and takes 1000 × 800.
  place.scale = AskedScale(request);
  // The user's own choice stands, fitting or not.
  if (!request.user) {
    while (place.scale > 1 && !fits(place.scale)) --place.scale;
  }
  if (!fits(place.scale)) {
    place.warning = Format(_("the window (%d × %d pixels) is larger than the screen's free area "
                             "(%d × %d); part of the picture is off the screen"),
                           width * place.scale, height * place.scale, area.width, area.height);
    if (request.user)
      place.warning = "--scale " + std::to_string(*request.user) + ": " + place.warning;
  }
  place.window.width = width * place.scale;
  place.window.height = height * place.scale;
  // The area's own origin is added, since a work area need not start at 0. In a 1920-wide area a
  // 1000-wide window gets an offset of 460.
  place.window.x = area.x + std::max((area.width - place.window.width) / 2, 0);
  place.window.y = area.y + std::max((area.height - place.window.height) / 2, 0);
  return place;
}

TransparencyChoice ChooseTransparency(Transparency asked, const DisplayFacts& display) {
  // Also the fallback for kShaped without shapes, where it can only be alpha or keyed.
  const Transparency automatic = display.composited && display.alpha_windows ? Transparency::kAlpha
                                 : display.shapes                            ? Transparency::kShaped
                                                                             : Transparency::kKeyed;
  switch (asked) {
    case Transparency::kAuto:
      return {automatic, {}};
    case Transparency::kShaped:
      return {display.shapes ? Transparency::kShaped : automatic, {}};
    case Transparency::kAlpha:
      if (!display.alpha_windows) {
        return {display.shapes ? Transparency::kShaped : Transparency::kKeyed,
                _("--transparency=alpha: this display has no 32-bit visual; showing the picture "
                  "shaped instead (--transparency=auto chooses by itself)")};
      }
      if (!display.composited) {
        return {Transparency::kAlpha,
                _("--transparency=alpha without a compositing manager: the white of the picture "
                  "will show as black (--transparency=auto avoids this)")};
      }
      return {Transparency::kAlpha, {}};
    case Transparency::kKeyed:
      // keyed_white matters only under a compositing manager.
      if (!display.composited || display.keyed_white == KeyedWhite::kAsDocumented) {
        return {Transparency::kKeyed, {}};
      }
      if (display.keyed_white == KeyedWhite::kBlack) {
        return {Transparency::kKeyed,
                _("--transparency=keyed under a Wayland compositor: the white of the picture "
                  "will show as black (--transparency=auto avoids this)")};
      }
      return {Transparency::kKeyed,
              _("--transparency=keyed under a compositing manager: the white of the picture "
                "will show the desktop as it was when the picture appeared, not as it changes "
                "(--transparency=auto shows it live)")};
  }
  // Every case above returns, so only a value without a case gets here.
  return {automatic, {}};
}

std::vector<std::string> WarningsOf(const TransparencyChoice& choice, const WindowPlace& place) {
  std::vector<std::string> warnings;
  for (const std::string& warning : {choice.warning, place.warning}) {
    if (!warning.empty()) warnings.push_back(warning);
  }
  return warnings;
}

bool ClickRule::Release(bool primary, int x, int y, int width, int height) {
  // Another button's release leaves pressed_ set, so the primary click can still complete.
  if (!primary || !pressed_) return false;
  // Cleared before the position is tested, so a release outside also uses up the press.
  pressed_ = false;
  return x >= 0 && y >= 0 && x < width && y < height;
}

}  // namespace yokudeki
