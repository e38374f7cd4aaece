#include "form/Unit5.h"

#include <string>

#include "form/Figures.h"

namespace yokudeki {

TCanvas& TImage::Canvas() {
  if (!canvas_) {
    picture_ = std::make_unique<Bitmap>(Width, Height);
    canvas_ = std::make_unique<TCanvas>(*picture_, text_);
  }
  return *canvas_;
}

TForm5::TForm5(const Clock& clock, Random& random, TextDrawing& text)
    : Image1(text), clock_(clock), random_(random) {
  Image1.Width = client_width_;
  Image1.Height = client_height_;
}

void TForm5::SetClientWidth(int width) {
  client_width_ = width;
  Image1.Width = width;
}

void TForm5::SetClientHeight(int height) {
  client_height_ = height;
  Image1.Height = height;
}

void TForm5::FormActivate(TObject*) {
  random_.SeedFrom(clock_);
  int figure = random_.DrawBelow(kFigureCount);
  if (figure_override_) figure = *figure_override_;
  Caption = std::to_string(figure);
  SetClientHeight(450);
  SetClientWidth(ClientHeight());

  // White on white clears the whole picture whatever pen width the last figure left; setting
  // the brush colour also makes a clear brush solid again. Nothing else of the canvas changes.
  TCanvas& canvas = Image1.Canvas();
  canvas.Pen.SetColor(clWhite);
  canvas.Brush.SetColor(clWhite);
  canvas.Rectangle(0, 0, ClientWidth(), ClientHeight());

  // The figure goes by way of the Caption, as the form always had it.
  const int drawn = std::stoi(Caption);
  if (drawn >= 0 && drawn < kFigureCount) (this->*kFigures[drawn].draw)(canvas, ClientHeight());
  Image1.Transparent = true;
}

void TForm5::Image1Click(TObject*) { Close(); }

void TForm5::FormEraseBackground(TMessage& Message) { Message.Result = 1; }

}  // namespace yokudeki
