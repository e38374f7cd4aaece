// The praise "よくでき" / "ました！" in two vertical columns, leaning 20° clockwise.

#include <cmath>

#include "form/Arithmetic.h"
#include "form/Texts.h"
#include "form/Unit5.h"

namespace yokudeki {

void SetFontAngle(TFont& Font, float Angle) {
  LogFont record;
  ReadFontRecord(Font.Handle(), record);
  // Escapement is in tenths of a degree; the float product is formed in extended precision.
  record.Escapement = static_cast<std::int32_t>(std::trunc(Extended{Angle} * Extended{10.0f}));
  Font.SetHandle(MakeFontFromRecord(record));
}

void TForm5::DrawPraise(TCanvas& Canvas, TColor Color) {
  const std::string name = Canvas.Font.Name();
  // "@" asks for the face's vertical writing: the characters stand upright on a baseline
  // that runs down the picture.
  Canvas.Font.SetName("@" + name);
  Canvas.Font.SetColor(Color);
  Canvas.Font.SetHeight(Round(Extended(ClientHeight()) / 6.0L));  // 75
  // Turned 110° clockwise, the baseline runs down and 20° left of straight down.
  SetFontAngle(Canvas.Font, -110.0f);
  // The right-hand column is read first. 8 × 450 / 10 = 360; 450 div 4 = 112.
  Canvas.TextOut(Round(Extended(8 * ClientHeight()) / 10.0L), ClientHeight() / 4,
                 kPraiseFirstColumn);
  // 225 × 1.1 is exactly 247.5 in extended precision, a tie that rounds to the even 248.
  Canvas.TextOut(Round(Extended(ClientHeight()) / 2.0L * 1.1L), ClientHeight() / 4,
                 kPraiseSecondColumn);
  // The plain name drops the turned font: the next text is upright.
  Canvas.Font.SetName(name);
}

}  // namespace yokudeki
