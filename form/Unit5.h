#pragma once

// The reward window's form: the one window, the picture that fills it, the choice of a figure
// when the window is activated, and the figure routines that draw on the picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Bitmap.h"
#include "canvas/TCanvas.h"
#include "canvas/TextDrawing.h"
#include "platform/Clock.h"
#include "platform/Random.h"

namespace yokudeki {

class TObject;  // the sender of an event, which no handler here looks at

// A window message as the form's message handlers see it.
struct TMessage {
  std::uint32_t Msg = 0;
  std::intptr_t Result = 0;
};
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;

// The picture control that fills the form.
class TImage {
 public:
  // Text on the picture is drawn with `text`, which must outlive the image.
  explicit TImage(TextDrawing& text) : text_(text) {}

  // The picture's canvas. The picture is made on first use, at the image's size of that
  // moment, and kept from then on.
  TCanvas& Canvas();
  // The picture, or null while nothing has asked for the canvas.
  const Bitmap* Picture() const { return picture_.get(); }

  // Set by the activation, as the form library's image has it: the picture is to be shown
  // without its white ground. The window always shows it so (Window.h); nothing reads this.
  bool Transparent = false;
  // The image covers the form's client area and follows its size.
  int Width = 0;
  int Height = 0;

 private:
  TextDrawing& text_;
  std::unique_ptr<Bitmap> picture_;
  std::unique_ptr<TCanvas> canvas_;
};

class TForm5 {
 public:
  // The clock seeds the generator at each activation; the picture's text is drawn with `text`.
  // All three must outlive the form.
  TForm5(const Clock& clock, Random& random, TextDrawing& text);

  // The window's title; holds the figure number once the form has been activated.
  std::string Caption = "Form5";
  int ClientWidth() const { return client_width_; }
  void SetClientWidth(int width);
  int ClientHeight() const { return client_height_; }
  void SetClientHeight(int height);

  TImage Image1;

  // Draws a new figure: seeds the generator from the clock, picks the figure, clears the
  // picture to white and draws the figure on it.
  void FormActivate(TObject* Sender);
  // A click on the picture closes the form.
  void Image1Click(TObject* Sender);
  // The background counts as erased, so nothing paints it.
  void FormEraseBackground(TMessage& Message);

  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }

  // Draws this figure at every activation instead of the one the generator picks; the
  // generator still makes its pick first, so every later draw stays the same.
  void SetFigureOverride(std::optional<int> figure) { figure_override_ = figure; }

  // The figure routines: each draws on the cleared picture's canvas at the given size.
  void DrawPraise(TCanvas& Canvas, TColor Color);
  void DrawCrown(TCanvas& Canvas, int size);
  void DrawBlossom(TCanvas& Canvas, int size);
  void DrawFlowerSpiral(TCanvas& Canvas, int size);
  void DrawFlowerRing(TCanvas& Canvas, int size);

 private:
  const Clock& clock_;
  Random& random_;
  int client_width_ = 450;
  int client_height_ = 450;
  bool closed_ = false;
  std::optional<int> figure_override_;
};

// Turns the font's baseline by Angle degrees, counter-clockwise on the screen.
void SetFontAngle(TFont& Font, float Angle);

}  // namespace yokudeki
